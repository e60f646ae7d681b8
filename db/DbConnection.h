#pragma once

#include <QSqlDatabase>

class EmbeddedConnection;

// What a session hands its query objects (DbRecordset::SetConnection): the
// Qt connection and, on the embedded engine, the session's owner of what the
// station keeps on that connection (db/EmbeddedConnection.h). The owner
// lives exactly as long as the connection is open; a query object reaches it
// only while the connection is open.
struct DbConnection {
    QSqlDatabase database;
    EmbeddedConnection* embedded = nullptr; // null on SQL Server, or a session never opened
};
