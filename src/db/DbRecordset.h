#pragma once

#include "db/DbConnection.h"
#include "db/EngineConnection.h"
#include "db/ResultRows.h"
#include "db/Statement.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class StationError;
struct sqlite3;

// A query object bound to the session's connection. It runs a statement, or
// statements sent together, and buffers the rows, so RecordCount is exact at
// any position and the current row stays readable until the next query.
//
// Ordinary failures (a statement the server refuses) come back as a failed
// Result with the engine's reason and the failure's kind (a key already
// there, another writer in the way). A connection that has gone away raises
// StationError.
class DbRecordset
{
public:
    DbRecordset();
    ~DbRecordset();
    DbRecordset(const DbRecordset&) = delete;
    DbRecordset& operator=(const DbRecordset&) = delete;

    // A session's connection (DbSession::Connection): the statements run
    // through the session's engine on it, whichever engine that is.
    void SetConnection(const DbConnection& connection);
    // An SQLite connection opened elsewhere (fixtures, tools), which must
    // stay open while this object uses it: an embedded engine of this
    // object's own keeps nothing (every statement is prepared, run and
    // finalized), and SQLite is asked before every statement whether the
    // file has moved.
    void SetConnection(sqlite3* connection);
    // An engine opened elsewhere (a tool's or a test's own), which must
    // outlive this object's use of it.
    void SetConnection(EngineConnection& engine);

    Result<> OpenQuery(const Statement& statement);
    // A text is a statement without values.
    Result<> OpenQuery(const QString& sql);
    // What statements run together answered: how many gave their rows, in
    // order, and why the next one failed (ok when all of them answered).
    struct Answered {
        qsizetype statements = 0;
        Result<> outcome;
    };
    // Statements that only read, each asked only when the one before it
    // found rows, run together: on the plant's SQL Server one round trip for
    // all of them (EngineConnection::runTogether). The first statement's rows
    // are the current ones; ShowResult(i) makes statement i's current, from
    // its first row.
    Answered OpenQueries(const std::vector<Statement>& statements);
    void ShowResult(qsizetype index);

    bool IsEOF() const;
    void MoveFirst();
    void MoveNext();
    qint32 RecordCount() const;

    // The value of a column of the current row as text: NULL as the empty text,
    // date-times as "yyyy-MM-dd HH:mm:ss", numbers as the database's plain decimal text.
    QString FieldValue(int column) const;

    // Runs an action statement (the texts begin with "SET NOCOUNT ON").
    Result<> ExecuteSql(const Statement& statement);
    Result<> ExecuteSql(const QString& sql);

    // Action statements and then a query that counts what they wrote, in one
    // transaction (EngineConnection::writeTogether): on the plant's SQL
    // Server one round trip for all of them. Succeeds when every write is in
    // the database, the query's rows then current; fails, nothing written,
    // with the reason and the failure's kind of whichever statement failed.
    // A connection or database that is gone raises, as for CommitTrans.
    Result<> ExecuteTogether(const std::vector<Statement>& writes, const Statement& count);

    // Whether the engine sits across a network (the plant's SQL Server),
    // where statements sent together save round trips.
    bool AcrossNetwork() const { return engine_ && engine_->acrossNetwork(); }

    // A write transaction. On the embedded engine BeginTrans takes the database's
    // write lock at once, so a test made inside the transaction holds until commit.
    // Answers whether the transaction is open: a caller that must not write
    // outside one (the pre-flight check) asks; the station's handlers need not.
    Result<> BeginTrans();
    // Succeeds when the transaction's writes are in the database. Fails when the
    // commit failed (a lock held past the wait, a deadlock on SQL Server, a
    // deferred constraint): the transaction was rolled back, nothing of it
    // was written, and the caller answers as for a write that failed. Only a
    // database that is gone (removed, unreadable, a disk where nothing can
    // be written, a dead link) raises StationError.
    Result<> CommitTrans();
    void RollbackTrans();

    // One snapshot for the statements of a report. On the embedded engine in
    // WAL mode, every statement until EndSnapshot reads the database as it
    // stood at the first, and no writer waits for them. Elsewhere each
    // statement reads on its own and these do nothing: in rollback-journal
    // mode a read held across statements would keep a station's commit
    // waiting for all of them.
    void BeginSnapshot();
    void EndSnapshot();

    // Whether the engine behind the connection is SQLite (the embedded one, or
    // an SQLite file through ODBC) rather than the plant's SQL Server: the
    // few questions about the database itself are asked differently.
    bool onSqlite() const { return engine_ && engine_->onSqlite(); }

    // The error raised for a connection that cannot be used: a lost one here,
    // and one the clock's reader (db/ServerClockReader) could not open.
    static StationError connectionLostError();

private:
    Result<> run(const Statement& statement, ResultRows* rows);
    // What the engine answered: a lost connection raises.
    Result<> answer(const EngineOutcome& outcome);
    // A statement refused before it reached the engine.
    Result<> refused(const QString& reason) const;
    // Whether a statement may go to the engine: a connection open, a value
    // for every place; else why not.
    Result<> runnable(const Statement& statement) const;
    [[noreturn]] void connectionLost(const QString& detail);
    // A commit found that nothing can be written: the database is gone.
    [[noreturn]] static void databaseGone(const QString& why);
    // No rows shown; room for the results of this many statements.
    void clearResults(size_t statements);
    bool connected() const;

    // The session's engine, reached only while the session keeps its
    // connection open (open_); an engine opened elsewhere; or, for an SQLite
    // connection opened elsewhere, one of this object's own.
    EngineConnection* engine_ = nullptr;
    std::unique_ptr<EngineConnection> ownEngine_;
    std::weak_ptr<const void> open_;
    bool ofSession_ = false; // engine_ is a session's, reached while open_ lasts
    // The rows of the last query, one per statement run together; the
    // current row is in the one shown.
    std::vector<ResultRows> results_ = std::vector<ResultRows>(1);
    qsizetype shown_ = 0;
    const ResultRows& rows() const { return results_[size_t(shown_)]; }
    int position_ = 0;
    bool snapshot_ = false; // BeginSnapshot opened a read transaction
};
