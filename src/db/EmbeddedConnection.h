#pragma once

#include "base/Result.h"
#include "db/EngineConnection.h"
#include "db/FileWatch.h"
#include "db/StatementCache.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <memory>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// The embedded engine: its own SQLite connection to the plant file, the
// dialect's functions on it, the watch on the database file and the prepared
// statements of its recent shapes. Destroyed, it finalizes its statements
// first and then closes the connection: SQLite refuses to close a connection
// that still has prepared statements.
class EmbeddedConnection : public EngineConnection
{
public:
    // Opens the plant file at path for reading and writing (only reading
    // where the file is write-protected, as SQLite does) and never creates
    // it: a missing path must not leave an empty new file behind. The
    // failure carries SQLite's reason.
    static Result<std::unique_ptr<EmbeddedConnection>> open(const QString& path, int capacity = 32);
    // A connection opened elsewhere (fixtures, tools), which stays theirs to
    // close: the dialect's functions are added unless it has them, nothing
    // is kept (each statement is prepared, run and finalized), and SQLite is
    // asked before every statement whether the file has moved. Null for a
    // null handle.
    static std::unique_ptr<EmbeddedConnection> borrow(sqlite3* handle);
    ~EmbeddedConnection() override;
    EmbeddedConnection(const EmbeddedConnection&) = delete;
    EmbeddedConnection& operator=(const EmbeddedConnection&) = delete;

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
    // Closes a connection this engine opened.
    struct Close {
        void operator()(sqlite3* handle) const;
    };
    using Values = QVarLengthArray<QByteArray, 4>;

    EmbeddedConnection(sqlite3* handle, std::unique_ptr<sqlite3, Close> owned, int capacity,
                       bool watched);

    // Runs a statement; code is the engine's extended code of a failure.
    EngineOutcome runStatement(const Statement& statement, ResultRows* rows, int* code = nullptr);
    // The steps of one statement of a shape, as the ODBC engine has them
    // (db/OdbcConnection.h). Each answers SQLite's code.
    //  - prepare: the next statement of a new shape's text from next on, which
    //    moves past it; null at the end of the text.
    int prepare(const char*& next, const char* end, sqlite3_stmt** stmt);
    //  - bind: the statement's parameters, from the value at used on.
    int bind(sqlite3_stmt* stmt, const Values& values, qsizetype& used);
    //  - execute: runs it to its first row or its end.
    int execute(sqlite3_stmt* stmt);
    //  - read: its rows from the first on; kept in rows when given and no
    //    statement of the shape has given its rows yet.
    int read(sqlite3_stmt* stmt, int stepped, ResultRows* rows, bool& haveRows);
    enum class Control { Begin, BeginImmediate, Commit, Rollback };
    EngineOutcome control(Control which, int* code = nullptr);

    std::unique_ptr<sqlite3, Close> owned_; // null when borrowed; closed last
    sqlite3* handle_;
    bool watched_; // a session's: the watch spares most statements the question
    FileWatch watch_;
    StatementCache<Prepared> statements_; // destroyed first: finalized before the connection closes
};
