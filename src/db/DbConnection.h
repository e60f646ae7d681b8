#pragma once

#include <QSqlDatabase>

class EmbeddedConnection;
class EngineConnection;

// What a session hands its query objects (DbRecordset::SetConnection): the
// Qt connection and the session's engine on it (db/EngineConnection.h),
// which keeps the statements of the connection. The engine lives exactly as
// long as the connection is open; a query object reaches it only while the
// connection is open.
struct DbConnection {
    QSqlDatabase database;
    EngineConnection* engine = nullptr; // null for a session never opened
    // The same engine when it is the embedded one (its file's watch), else null.
    EmbeddedConnection* embedded = nullptr;
};
