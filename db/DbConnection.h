#pragma once

#include <QSqlDatabase>

class EmbeddedConnection;
class OdbcConnection;

// What a session hands its query objects (DbRecordset::SetConnection): the
// Qt connection and the session's owner of what the station keeps on that
// connection (db/EmbeddedConnection.h, db/OdbcConnection.h). The owner
// lives exactly as long as the connection is open; a query object reaches it
// only while the connection is open.
struct DbConnection {
    QSqlDatabase database;
    EmbeddedConnection* embedded = nullptr; // null on SQL Server, or a session never opened
    OdbcConnection* odbc = nullptr;         // the same on the ODBC path
};
