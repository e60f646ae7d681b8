#pragma once

#include "db/EngineConnection.h"
#include "db/FileWatch.h"
#include "db/StatementCache.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// The embedded engine on an open QSQLITE connection: the dialect's functions,
// the watch on the database file and the prepared statements of its recent
// shapes. A session makes it right after opening the connection and destroys
// it right before closing it: SQLite refuses to close a connection that still
// has prepared statements.
class EmbeddedConnection : public EngineConnection
{
public:
    // Takes charge of an open QSQLITE connection to the plant file at path.
    // Null when the connection is no open QSQLITE one or the dialect's
    // functions cannot be registered on it.
    static std::unique_ptr<EmbeddedConnection> open(const QSqlDatabase& db, const QString& path,
                                                    int capacity = 32);
    // A connection opened elsewhere (fixtures, tools): the dialect's functions
    // are added unless it has them, nothing is kept (each statement is
    // prepared, run and finalized), and SQLite is asked before every statement
    // whether the file has moved. Null when db is no open QSQLITE connection.
    static std::unique_ptr<EmbeddedConnection> borrow(const QSqlDatabase& db);
    ~EmbeddedConnection() override;

    bool onSqlite() const override { return true; }
    EngineOutcome run(const Statement& statement, ResultRows* rows) override;
    EngineOutcome begin() override;
    EngineOutcome commit() override;
    EngineOutcome rollback() override;
    bool beginSnapshot() override;
    void endSnapshot() override;
    int kept() const override { return statements_.size(); }

    sqlite3* handle() const { return handle_; }
    // The statements of one shape, in text order, finalized when destroyed.
    struct Prepared {
        QList<sqlite3_stmt*> statements;
        Prepared() = default;
        Prepared(Prepared&& other) noexcept : statements(std::exchange(other.statements, {})) {}
        Prepared& operator=(Prepared&& other) noexcept;
        ~Prepared();
    };
    StatementCache<Prepared>& statements() { return statements_; }
    // Whether the database file was removed or replaced under the connection.
    bool fileMoved();
    // Makes every change to the file made so far count for the next
    // fileMoved(), without waiting for the watch's thread (before a write,
    // and a test that changes the file and looks at once).
    void takeInFileNotes() { watch_.takeInNotes(); }

private:
    EmbeddedConnection(sqlite3* handle, int capacity, bool watched);
    // Runs a statement; code is the engine's extended code of a failure.
    EngineOutcome runStatement(const Statement& statement, ResultRows* rows, int* code = nullptr);
    enum class Control { Begin, BeginImmediate, Commit, Rollback };
    EngineOutcome control(Control which, int* code = nullptr);

    sqlite3* handle_;
    bool watched_; // a session's: the watch spares most statements the question
    FileWatch watch_;
    StatementCache<Prepared> statements_; // destroyed first: finalized before the connection closes
};
