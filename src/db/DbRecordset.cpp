/*
 * Binds a query object to an engine in one of three ways, checks each statement before the engine
 * sees it, and turns the engine's outcomes into failed Results or thrown StationErrors. Results
 * are buffered per statement in results_, with shown_ picking the current set and position_ the
 * current row. Every SetConnection and every query resets these three. SetConnection must come
 * before any query, and BeginSnapshot/EndSnapshot bracket a report's reads.
 */
#include "db/DbRecordset.h"

#include "base/Log.h"
#include "base/StationError.h"
#include "db/EmbeddedConnection.h"

namespace
{

// The standard texts of the error numbers raised here, as the error boxes show them.
const char* const ConnectionLostText = "The connection cannot be used to perform this operation. "
                                       "It is either closed or invalid in this context.";
const char* const DatabaseFailureText = "ODBC--call failed.";

} // namespace

DbRecordset::DbRecordset() = default;
DbRecordset::~DbRecordset() = default;

void DbRecordset::SetConnection(const DbConnection& connection)
{
    // A previously borrowed SQLite engine is dropped. From here the session's engine is reached
    // only while open_ has not expired, which ofSession_ tells connected() to check.
    ownEngine_.reset();
    engine_ = connection.engine;
    open_ = connection.open;
    ofSession_ = true;
    results_.assign(1, ResultRows());
    shown_ = 0;
    position_ = 0;
}

void DbRecordset::SetConnection(sqlite3* connection)
{
    // ownEngine_ is set before engine_ so that engine_ points into it. No session governs this
    // engine, so open_ is cleared and ofSession_ is false.
    ownEngine_ = EmbeddedConnection::borrow(connection);
    engine_ = ownEngine_.get();
    open_.reset();
    ofSession_ = false;
    results_.assign(1, ResultRows());
    shown_ = 0;
    position_ = 0;
}

void DbRecordset::SetConnection(EngineConnection& engine)
{
    ownEngine_.reset();
    engine_ = &engine;
    open_.reset();
    ofSession_ = false;
    results_.assign(1, ResultRows());
    shown_ = 0;
    position_ = 0;
}

bool DbRecordset::connected() const
{
    // For example, a session's connection that has since closed has a non-null engine_, ofSession_
    // true and open_ expired, so this is false. An engine bound directly depends only on engine_.
    return engine_ && !(ofSession_ && open_.expired());
}

void DbRecordset::connectionLost(const QString& detail)
{
    stationLog(QStringLiteral("database connection lost: ") + escapeForLog(detail),
               LogPriority::Error);
    throw connectionLostError();
}

StationError DbRecordset::connectionLostError()
{
    return StationError(ErrorNumber::ConnectionLost, QString::fromLatin1(ConnectionLostText));
}

void DbRecordset::databaseGone(const QString& why)
{
    stationLog(QStringLiteral("CommitTrans failed: ") + escapeForLog(why));
    throw StationError(ErrorNumber::DatabaseFailure, QString::fromLatin1(DatabaseFailureText));
}

void DbRecordset::clearResults(size_t statements)
{
    // At least one set is kept, so rows() always has results_[0] to read. OpenQueries with no
    // statements leaves one empty set, and IsEOF is true at once.
    results_.assign(std::max<size_t>(statements, 1), ResultRows());
    shown_ = 0;
    position_ = 0;
}

Result<> DbRecordset::runnable(const Statement& statement) const
{
    // A session that never opened: the statement fails, the caller reports it.
    if (!connected())
        return refused(QStringLiteral("not connected to the database"));
    if (!statement.complete())
        return refused(QStringLiteral("the statement has %1 values for %2 places")
                           .arg(statement.values().size())
                           .arg(statement.shape().valueCount()));
    return {};
}

Result<> DbRecordset::run(const Statement& statement, ResultRows* rows)
{
    if (Result<> ready = runnable(statement); !ready)
        return ready;
    // runnable guards this call, so the engine never gets a null engine_ or a statement missing
    // values.
    return answer(engine_->run(statement, rows));
}

Result<> DbRecordset::refused(const QString& reason) const
{
    return Result<>::failure(reason);
}

Result<> DbRecordset::answer(const EngineOutcome& outcome)
{
    // connectionLost never returns, so a lost link raises before done() is looked at.
    if (outcome.kind == EngineOutcome::LinkLost)
        connectionLost(outcome.message);
    if (outcome.done())
        return {};
    return Result<>::failure(outcome.message, outcome.failure);
}

Result<> DbRecordset::OpenQuery(const Statement& statement)
{
    // The old rows are cleared first, so a failed query leaves nothing current. The rows are moved
    // in only on success.
    clearResults(1);
    ResultRows rows;
    Result<> ran = run(statement, &rows);
    if (ran)
        results_[0] = std::move(rows);
    return ran;
}

Result<> DbRecordset::ExecuteTogether(const std::vector<Statement>& writes, const Statement& count)
{
    clearResults(1);
    for (const Statement& statement : writes)
        if (Result<> ready = runnable(statement); !ready)
            return ready;
    if (Result<> ready = runnable(count); !ready)
        return ready;
    // Every statement is checked before any is sent, so a refused one sends nothing. The count's
    // rows land directly in results_[0]. Unwritable raises before answer sees it.
    const EngineOutcome outcome = engine_->writeTogether(writes, count, results_[0]);
    if (outcome.kind == EngineOutcome::Unwritable)
        databaseGone(outcome.message);
    return answer(outcome);
}

DbRecordset::Answered DbRecordset::OpenQueries(const std::vector<Statement>& statements)
{
    clearResults(statements.size());
    Answered answered;
    if (statements.empty())
        return answered;
    for (const Statement& statement : statements)
        if (answered.outcome = runnable(statement); !answered.outcome)
            return answered;
    std::vector<ResultRows> rows;
    const EngineConnection::Together together = engine_->runTogether(statements, rows);
    // Bounded by both counts. For example, with answered 2 and three row sets, results_[0] and [1]
    // are filled and [2] stays empty.
    answered.statements = together.answered;
    // Only the statements that answered in full keep their rows.
    for (qsizetype i = 0; i < together.answered && size_t(i) < rows.size(); ++i)
        results_[size_t(i)] = std::move(rows[size_t(i)]);
    answered.outcome = answer(together.outcome);
    return answered;
}

void DbRecordset::ShowResult(qsizetype index)
{
    // An out-of-range index keeps the shown set but still rewinds to its first row.
    if (index >= 0 && size_t(index) < results_.size())
        shown_ = index;
    position_ = 0;
}

Result<> DbRecordset::OpenQuery(const QString& sql)
{
    return OpenQuery(Statement(sql));
}

bool DbRecordset::IsEOF() const
{
    return position_ >= rows().rowCount();
}

void DbRecordset::MoveFirst()
{
    position_ = 0;
}

void DbRecordset::MoveNext()
{
    // The position stops at rowCount, so further calls stay at EOF.
    if (position_ < rows().rowCount())
        ++position_;
}

qint32 DbRecordset::RecordCount() const
{
    return qint32(rows().rowCount());
}

QString DbRecordset::FieldValue(int column) const
{
    return rows().field(position_, column);
}

Result<> DbRecordset::ExecuteSql(const Statement& statement)
{
    return run(statement, nullptr);
}

Result<> DbRecordset::ExecuteSql(const QString& sql)
{
    return ExecuteSql(Statement(sql));
}

namespace
{
// A transaction asked of a query object whose session never opened.
Result<> notConnected()
{
    return Result<>::failure(QStringLiteral("not connected to the database"));
}
} // namespace

Result<> DbRecordset::BeginTrans()
{
    if (!connected())
        return notConnected();
    // When the lock stays busy the statements that follow fail and the
    // caller rolls back with its own message.
    Result<> begun = answer(engine_->begin());
    if (!begun)
        stationLog(QStringLiteral("BeginTrans failed: ") + escapeForLog(begun.error()));
    return begun;
}

Result<> DbRecordset::CommitTrans()
{
    if (!connected())
        return notConnected();
    const EngineOutcome outcome = engine_->commit();
    // Only a database that is gone ends the program; any other failed commit
    // leaves it usable.
    if (outcome.kind == EngineOutcome::Unwritable)
        databaseGone(outcome.message);
    Result<> committed = answer(outcome);
    if (!committed)
        stationLog(QStringLiteral("CommitTrans failed: ") + escapeForLog(committed.error()));
    return committed;
}

void DbRecordset::RollbackTrans()
{
    if (!connected())
        return;
    (void)answer(engine_->rollback());
}

void DbRecordset::BeginSnapshot()
{
    // snapshot_ holds the engine's answer, so EndSnapshot ends only a read transaction that
    // actually opened. Nested calls are ignored.
    if (!connected() || snapshot_)
        return;
    snapshot_ = engine_->beginSnapshot();
}

void DbRecordset::EndSnapshot()
{
    if (!snapshot_)
        return;
    // Cleared even when the connection is gone, so a later BeginSnapshot on a new connection is
    // not blocked.
    snapshot_ = false;
    if (connected())
        engine_->endSnapshot();
}
