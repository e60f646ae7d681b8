#pragma once

#include "db/EngineConnection.h"
#include "db/ResultRows.h"
#include "db/Statement.h"
#include "db/StatementCache.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

// The SQLHDBC of an open QODBC connection, or null.
void* odbcHandleOf(const QSqlDatabase& db);
// Whether the driver finds the connection gone (or it is closed).
bool odbcConnectionDead(const QSqlDatabase& db);

// What the station keeps on an ODBC connection (the plant's SQL Server
// through FreeTDS, or an SQLite file through its ODBC driver): the statements
// of its recent shapes, each prepared once with a parameter marker where each
// value goes. A use binds the statement's values as varchar parameters: a
// roll number never becomes part of the SQL text, the server reuses its plan,
// and it compares the value with its varchar columns as they are (an
// nvarchar value, as Qt binds a text, would have it convert the column of
// every row instead of seeking its index).
//
// A session makes one right after opening its connection and destroys it
// right before closing it: the statements are freed while the connection
// stands. A connection opened elsewhere gets one that keeps nothing
// (capacity 0): each statement is prepared, run and freed.
class OdbcConnection : public EngineConnection
{
public:
    // Null when db is no open QODBC connection. A statement that has not
    // answered after queryTimeout seconds is cancelled and fails (0: no bound).
    static std::unique_ptr<OdbcConnection> open(const QSqlDatabase& db, int capacity = 32,
                                                int queryTimeout = 0);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Whether the engine behind the connection is SQLite (its ODBC driver):
    // the statements are then translated by the dialect.
    bool onSqlite() const override { return sqlite_; }

    EngineOutcome run(const Statement& statement, ResultRows* rows) override;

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

private:
    struct Entry;
    OdbcConnection(void* hdbc, bool sqlite, int capacity, int queryTimeout);

    EngineOutcome failure(void* hstmt, int handleType);
    EngineOutcome readResults(Entry& entry, ResultRows* rows);
    bool describe(Entry& entry, short columns);

    void* hdbc_; // SQLHDBC, owned by the Qt connection
    bool sqlite_;
    int queryTimeout_; // seconds, on every statement handle
    StatementCache<std::unique_ptr<Entry>> entries_;
    std::unique_ptr<Entry> batch_; // the statement handle of runBatch
};
