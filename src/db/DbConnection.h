#pragma once

#include <memory>

class EmbeddedConnection;
class EngineConnection;
class OdbcConnection;

// What a session hands its query objects (DbRecordset::SetConnection): the
// session's engine (db/EngineConnection.h), which owns the connection and
// keeps its statements. The engine lives exactly as long as the connection
// is open; a query object reaches it only while open has not expired.
struct DbConnection {
    EngineConnection* engine = nullptr; // null for a session never opened
    // The same engine when it is the embedded one (its file's watch, its
    // SQLite handle), else null.
    EmbeddedConnection* embedded = nullptr;
    // The same engine when it is the ODBC one (its connection handle), else null.
    OdbcConnection* odbc = nullptr;
    // Expires when the session closes the connection.
    std::weak_ptr<const void> open;
};
