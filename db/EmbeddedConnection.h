#pragma once

#include "db/FileWatch.h"
#include "db/StatementCache.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

struct sqlite3;

// What the station keeps on a session's embedded connection: the dialect's
// functions, the watch on the database file and the prepared statements of
// its recent shapes. The session makes it right after opening the connection
// and destroys it right before closing it: SQLite refuses to close a
// connection that still has prepared statements.
class EmbeddedConnection
{
public:
    // Takes charge of an open QSQLITE connection to the plant file at path.
    // Null when the connection is no open QSQLITE one or the dialect's
    // functions cannot be registered on it.
    static std::unique_ptr<EmbeddedConnection> open(const QSqlDatabase& db, const QString& path,
                                                    int capacity = 32);
    ~EmbeddedConnection();
    EmbeddedConnection(const EmbeddedConnection&) = delete;
    EmbeddedConnection& operator=(const EmbeddedConnection&) = delete;

    sqlite3* handle() const { return handle_; }
    StatementCache& statements() { return statements_; }
    // Whether the database file was removed or replaced under the connection.
    bool fileMoved() { return databaseFileMoved(handle_, &watch_); }
    // Makes every change to the file made so far count for the next
    // fileMoved(), without waiting for the watch's thread (before a write,
    // and a test that changes the file and looks at once).
    void takeInFileNotes() { watch_.takeInNotes(); }

private:
    EmbeddedConnection(sqlite3* handle, int capacity);

    sqlite3* handle_;
    FileWatch watch_;
    StatementCache statements_; // destroyed first: finalized before the connection closes
};
