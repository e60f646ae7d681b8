#include "db/EmbeddedConnection.h"

#include "db/SqliteDialect.h"

EmbeddedConnection::EmbeddedConnection(sqlite3* handle, int capacity)
    : handle_(handle), statements_(capacity)
{
}

EmbeddedConnection::~EmbeddedConnection() = default;

std::unique_ptr<EmbeddedConnection> EmbeddedConnection::open(const QSqlDatabase& db,
                                                             const QString& path, int capacity)
{
    sqlite3* handle = sqlitedialect::handleOf(db);
    // A fresh connection: the functions are registered once, here, and never
    // again (registering again would expire the statements kept below).
    if (!handle || !sqlitedialect::registerFunctions(handle))
        return nullptr;
    std::unique_ptr<EmbeddedConnection> connection(new EmbeddedConnection(handle, capacity));
    connection->watch_.watch(path);
    return connection;
}
