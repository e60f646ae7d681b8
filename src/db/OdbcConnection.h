#pragma once

#include "base/Result.h"
#include "db/EngineConnection.h"
#include "db/ResultRows.h"
#include "db/Statement.h"
#include "db/StatementCache.h"

#include <QString>
#include <QStringList>
#include <memory>

// The ODBC engine: its own connection through unixODBC (the plant's SQL
// Server through FreeTDS, or an SQLite file through its ODBC driver), and the
// statements of its recent shapes, each prepared once with a parameter
// marker where each value goes. A use binds the statement's values as
// varchar parameters: a roll number never becomes part of the SQL text, the
// server reuses its plan, and it compares the value with its varchar columns
// as they are (an nvarchar value would have it convert the column of every
// row instead of seeking its index).
//
// Destroyed, it frees its statements first, then disconnects and frees its
// connection and environment. Of capacity 0 it keeps nothing: each statement
// is prepared, run and freed.
// How a column's values become text (db/OdbcConnection.cpp).
enum class OdbcReading : quint8;

class OdbcConnection : public EngineConnection
{
public:
    // Connects with an ODBC connection string (DRIVER=... and the driver's
    // attributes). Connecting and logging in are bounded by loginTimeout
    // seconds; a statement that has not answered after queryTimeout seconds
    // is cancelled and fails (0: no bound). The failure carries the driver's
    // diagnostic messages.
    static Result<std::unique_ptr<OdbcConnection>>
    connect(const QString& connectionString, int loginTimeout, int queryTimeout, int capacity = 32);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Whether the engine behind the connection is SQLite (its ODBC driver):
    // the statements are then translated by the dialect.
    bool onSqlite() const override { return sqlite_; }

    EngineOutcome run(const Statement& statement, ResultRows* rows) override;
    // On SQL Server the statements go as one prepared text, kept as any
    // other shape: one round trip, one result per statement.
    Together runTogether(const std::vector<Statement>& statements,
                         std::vector<ResultRows>& rows) override;
    // On SQL Server one prepared text too: the transaction's begin, the
    // writes, the read and the commit, with XACT_ABORT on so that any error
    // ends the request and rolls the transaction back.
    EngineOutcome writeTogether(const std::vector<Statement>& writes, const Statement& read,
                                ResultRows& rows) override;
    bool acrossNetwork() const override { return !sqlite_; }
    // The one text writeTogether sends to SQL Server.
    static Statement transactionStatement(const std::vector<Statement>& writes,
                                          const Statement& read);

    // On the ODBC path the connection stays in autocommit mode and the
    // transaction is T-SQL's own, run as a plain batch (runBatch), so a
    // transaction the server ended (a deadlock victim's) leaves nothing
    // behind in the driver.
    EngineOutcome begin() override;
    EngineOutcome commit() override;
    EngineOutcome rollback() override;

    // Runs a statement without values as a plain batch, not prepared: the
    // transaction's own statements (SQL Server keeps a transaction begun in
    // a batch; one begun inside a prepared statement's execution is the
    // procedure's). Results are read and dropped.
    EngineOutcome runBatch(const QString& sql);

    int kept() const override { return entries_.size(); }

    // The connection's SQLHDBC: for a test or a benchmark that asks the
    // driver itself on the station's own connection.
    void* handle() const { return dbc_.get(); }

private:
    struct Entry;
    using Reading = OdbcReading;
    // Where the results of one request go, in order; filled counts those
    // whose rows were read in full.
    struct Targets {
        std::vector<ResultRows*> rows;
        qsizetype filled = 0;
    };
    // Frees the environment; disconnects and frees the connection.
    struct FreeEnvironment {
        void operator()(void* env) const;
    };
    struct Disconnect {
        void operator()(void* dbc) const;
    };
    using Environment = std::unique_ptr<void, FreeEnvironment>;
    using Connection = std::unique_ptr<void, Disconnect>;

    OdbcConnection(Environment env, Connection dbc, bool sqlite, int capacity, int queryTimeout);

    // The steps of a statement, as the embedded engine has them
    // (db/EmbeddedConnection.h):
    //  - prepare: a statement handle for a new shape, its text prepared;
    EngineOutcome prepare(Entry& entry, const Statement& statement);
    //  - bind: the statement's values into the handle's buffers;
    EngineOutcome bind(Entry& entry, const QStringList& values);
    //  - execute: runs it, reads its results and closes its cursor;
    EngineOutcome execute(Entry& entry, Targets& targets);
    //  - read: every result, the rows of the n-th that has columns kept in
    //    the n-th target.
    EngineOutcome read(Entry& entry, Targets& targets);
    EngineOutcome readRows(Entry& entry, const std::vector<Reading>& readings, short columns,
                           ResultRows& rows);
    bool describe(Entry& entry, size_t result, short columns);
    // A statement through the kept statement of its shape: prepared once,
    // bound, executed and read.
    EngineOutcome runKept(const Statement& statement, Targets& targets);
    // A statement handle of the connection with the statements' timeout.
    EngineOutcome allocate(Entry& entry);

    EngineOutcome failure(void* handle, int handleType);

    Environment env_;
    Connection dbc_;
    bool sqlite_;
    int queryTimeout_; // seconds, on every statement handle
    // Freed before the connection (declared after it).
    StatementCache<std::unique_ptr<Entry>> entries_;
    std::unique_ptr<Entry> batch_; // the statement handle of runBatch
};
