#pragma once

#include "db/DbConnection.h"
#include "db/OdbcConnection.h"
#include "db/ResultRows.h"
#include "db/Statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A query object bound to the session's connection. It runs one statement at a
// time and buffers the rows, so RecordCount is exact at any position and the
// current row stays readable after CloseQuery, until the next OpenQuery.
//
// Ordinary failures (a statement the server refuses) come back as False.
// A connection that has gone away raises StationError.
class DbRecordset
{
public:
    DbRecordset();
    ~DbRecordset();
    DbRecordset(const DbRecordset&) = delete;
    DbRecordset& operator=(const DbRecordset&) = delete;

    // A session's connection (DbSession::Connection): on the embedded engine
    // the statements run through what the session keeps on it.
    void SetConnection(const DbConnection& connection);
    // A connection opened elsewhere (fixtures, tools): every statement is
    // prepared, run and freed, nothing is kept, and on the embedded engine
    // SQLite is asked before every statement whether the file has moved.
    void SetConnection(const QSqlDatabase& connection);

    // cursorType and lockType are kept for the callers' sake (every call passes 1, 3).
    bool OpenQuery(const Statement& statement, int cursorType = 1, int lockType = 3);
    // A text is a statement without values.
    bool OpenQuery(const QString& sql, int cursorType = 1, int lockType = 3);
    bool IsEOF() const;
    void MoveFirst();
    void MoveNext();
    void CloseQuery();
    qint32 RecordCount() const;

    // The value of a column of the current row as text: NULL as the empty text,
    // date-times as "yyyy-MM-dd HH:mm:ss", numbers as the database's plain decimal text.
    QString FieldValue(int column) const;

    // Runs an action statement (the texts begin with "SET NOCOUNT ON"). True on success.
    bool ExecuteSql(const Statement& statement);
    bool ExecuteSql(const QString& sql);

    // A write transaction. On the embedded engine BeginTrans takes the database's
    // write lock at once, so a test made inside the transaction holds until commit.
    // Returns whether the transaction is open: a caller that must not write
    // outside one (the pre-flight check) asks; the station's handlers need not.
    bool BeginTrans();
    // True when the transaction's writes are in the database. False when the
    // commit failed (a lock held past the wait, a deadlock on SQL Server, a
    // deferred constraint): the transaction was rolled back, nothing of it
    // was written, and the caller answers as for a write that failed. Only a
    // database that is gone (removed, unreadable, a disk where nothing can
    // be written, a dead link) raises StationError.
    [[nodiscard]] bool CommitTrans();
    void RollbackTrans();

    // One snapshot for the statements of a report. On the embedded engine in
    // WAL mode, every statement until EndSnapshot reads the database as it
    // stood at the first, and no writer waits for them. Elsewhere each
    // statement reads on its own and these do nothing: in rollback-journal
    // mode a read held across statements would keep a station's commit
    // waiting for all of them.
    void BeginSnapshot();
    void EndSnapshot();

    QString lastError() const;

    // What kind of failure the last statement that failed met: a row whose
    // key is there already (another station recorded the roll first), the
    // database busy with another writer (a lock held past the wait, a
    // deadlock the server ended by rolling back), or anything else.
    enum class Failure { None, DuplicateKey, Contention, Other };
    Failure lastFailure() const { return lastFailure_; }

    // Whether the engine behind the connection is SQLite (the embedded one, or
    // an SQLite file through ODBC) rather than the plant's SQL Server: the
    // few questions about the database itself are asked differently.
    bool onSqlite() const { return sqliteDialect_; }

private:
    enum class Outcome { Done, Failed };
    Outcome run(const Statement& statement, ResultRows* rows);
    Outcome runEmbedded(const Statement& statement, ResultRows* rows);
    // Runs a statement on the engine: through the connection's kept
    // statements when it keeps them, else prepared, run and finalized.
    Outcome runStatement(sqlite3* handle, const Statement& statement, ResultRows* rows);
    Outcome runOdbc(const Statement& statement, ResultRows* rows);
    // What the ODBC path answered: a lost link raises, a failure is kept.
    Outcome odbcOutcome(const OdbcConnection::Outcome& outcome);
    // A failed statement: lastError_ set, or the connection is gone.
    Outcome failed(int code, const QString& message);
    // A statement refused before it reached the engine.
    Outcome refused(const QString& reason);
    bool execControl(const Statement& statement);
    bool odbcControl(const QString& sql);
    [[noreturn]] void connectionLost(const QString& detail);

    // The engine's handle, through the session's owner when there is one.
    sqlite3* embeddedHandle() const;

    QSqlDatabase db_;
    // The session's owner of the embedded connection; reached only while db_
    // is open, which it outlives.
    EmbeddedConnection* owner_ = nullptr;
    // The ODBC path's statements: the session's, or for a connection opened
    // elsewhere one of this object's own that keeps nothing.
    OdbcConnection* odbc_ = nullptr;
    std::unique_ptr<OdbcConnection> ownOdbc_;
    bool embedded_ = false;      // QSQLITE: statements run on the driver's sqlite3 handle
    bool sqliteDialect_ = false; // the engine behind the connection is SQLite
    ResultRows rows_;
    int position_ = 0;
    QString lastError_;
    Failure lastFailure_ = Failure::None;
    int lastCode_ = 0;      // the embedded engine's extended code of the last failure
    bool snapshot_ = false; // BeginSnapshot opened a read transaction
};
