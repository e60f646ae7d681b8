#include "db/DbRecordset.h"

#include "base/Log.h"
#include "base/StationError.h"
#include "db/EmbeddedConnection.h"
#include "db/FieldText.h"
#include "db/FileWatch.h"
#include "db/JournalMode.h"
#include "db/OdbcConnection.h"
#include "db/ResultRows.h"
#include "db/SqliteDialect.h"

#include <QSqlError>
#include <QVarLengthArray>
#include <sqlite3.h>

namespace
{

// The standard texts of the error numbers raised here, as the error boxes show them.
const char* const ConnectionLostText = "The connection cannot be used to perform this operation. "
                                       "It is either closed or invalid in this context.";
const char* const DatabaseFailureText = "ODBC--call failed.";

// Failures of the file or its handle rather than of one statement: the
// station cannot go on with this connection.
bool isLostConnection(int extendedCode)
{
    switch (extendedCode & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
        return true;
    default:
        return extendedCode == SQLITE_READONLY_DBMOVED;
    }
}

// A COMMIT that failed because nothing can be written to the file any more:
// the disk is full, or the file or its folder became read-only. As a lost
// connection, it ends the station; any other failed commit (a lock held past
// the wait, a deferred constraint) leaves the database usable.
bool nothingCanBeWritten(int extendedCode)
{
    return isLostConnection(extendedCode) || (extendedCode & 0xff) == SQLITE_FULL ||
           (extendedCode & 0xff) == SQLITE_READONLY;
}

// Whether a column's declared type makes its text a date-time on this engine.
// The declared type belongs to the statement: it is looked at once per
// statement, not once per row.
bool declaredDateTime(sqlite3_stmt* stmt, int column)
{
    const char* declared = sqlite3_column_decltype(stmt, column);
    for (const char* p = declared; p && *p; ++p)
        if (qstrnicmp(p, "DATE", 4) == 0 || qstrnicmp(p, "TIME", 4) == 0)
            return true;
    return false;
}

// A column of the current row, kept for its text to be made when it is read
// (see db/ResultRows.h). SQLite's own text of a REAL is its plain decimal form
// ("12.5", "12.0"), of an INTEGER its decimal digits.
void keepCell(ResultRows& rows, sqlite3_stmt* stmt, int column, bool dateTime)
{
    using Kind = ResultRows::Kind;
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) {
        rows.addCell(Kind::Null);
    } else if (type == SQLITE_BLOB) {
        const char* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        rows.addCell(Kind::Text, blob, sqlite3_column_bytes(stmt, column));
    } else {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const Kind kind = type == SQLITE_FLOAT ? Kind::Number
                          : type == SQLITE_TEXT && dateTime
                              ? Kind::DateTime // date-times are text here
                              : Kind::Text;
        rows.addCell(kind, text, sqlite3_column_bytes(stmt, column));
    }
}

// Steps a statement to its end. The rows of the first statement of a text
// that returns columns are kept when rows is given. SQLITE_OK or the error.
int stepRows(sqlite3_stmt* stmt, ResultRows* rows, bool& haveRows)
{
    const int columns = sqlite3_column_count(stmt);
    const bool keep = rows && !haveRows && columns > 0;
    QVarLengthArray<bool, 32> dateTime;
    if (keep) {
        rows->setColumns(columns);
        for (int c = 0; c < columns; ++c)
            dateTime.append(declaredDateTime(stmt, c));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!keep)
            continue;
        for (int c = 0; c < columns; ++c)
            keepCell(*rows, stmt, c, dateTime[c]);
    }
    haveRows = haveRows || keep;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

const Statement& rollbackStatement()
{
    static const Statement rollback(QStringLiteral("ROLLBACK"));
    return rollback;
}

// Whether a statement just prepared takes the values from `used` on: only
// the parameters put where values go (no parameters of the fixed text's
// own), and, in the last statement of the shape, all the values left.
bool placesFit(sqlite3_stmt* stmt, qsizetype used, qsizetype values, bool last)
{
    const int parameters = sqlite3_bind_parameter_count(stmt);
    for (int p = 1; p <= parameters; ++p)
        if (sqlite3_bind_parameter_name(stmt, p))
            return false;
    return last ? used + parameters == values : used + parameters <= values;
}

} // namespace

DbRecordset::DbRecordset() = default;
DbRecordset::~DbRecordset() = default;

void DbRecordset::SetConnection(const DbConnection& connection)
{
    db_ = connection.database;
    owner_ = connection.embedded;
    embedded_ = db_.driverName() == QLatin1String("QSQLITE");
    odbc_ = connection.odbc;
    ownOdbc_.reset();
    if (!embedded_ && !odbc_) {
        ownOdbc_ = OdbcConnection::open(db_, 0);
        odbc_ = ownOdbc_.get();
    }
    sqliteDialect_ = embedded_ || (odbc_ && odbc_->onSqlite());
    // Connections made elsewhere (fixtures, tools) get the dialect's functions
    // too; a session's connection got them when it opened.
    if (embedded_ && !owner_)
        sqlitedialect::prepareConnection(db_);
    rows_.clear();
    position_ = 0;
}

void DbRecordset::SetConnection(const QSqlDatabase& connection)
{
    SetConnection(DbConnection{connection, nullptr});
}

sqlite3* DbRecordset::embeddedHandle() const
{
    return owner_ ? owner_->handle() : sqlitedialect::handleOf(db_);
}

void DbRecordset::connectionLost(const QString& detail)
{
    lastError_ = detail;
    stationLog(QStringLiteral("database connection lost: ") + escapeForLog(detail));
    throw StationError(ErrorNumber::ConnectionLost, QString::fromLatin1(ConnectionLostText));
}

DbRecordset::Outcome DbRecordset::run(const Statement& statement, ResultRows* rows)
{
    lastError_.clear();
    lastFailure_ = Failure::None;
    lastCode_ = SQLITE_OK;
    if (!db_.isValid() || !db_.isOpen()) {
        // A session that never opened: the statement fails, the caller reports it.
        return refused(QStringLiteral("not connected to the database"));
    }
    if (!statement.complete())
        return refused(QStringLiteral("the statement has %1 values for %2 places")
                           .arg(statement.values().size())
                           .arg(statement.shape().valueCount()));
    return embedded_ ? runEmbedded(statement, rows) : runOdbc(statement, rows);
}

DbRecordset::Outcome DbRecordset::runEmbedded(const Statement& statement, ResultRows* rows)
{
    sqlite3* handle = embeddedHandle();
    if (!handle) {
        lastError_ = QStringLiteral("not connected to the database");
        return Outcome::Failed;
    }
    // An open file that was deleted or replaced still reads, but nothing written
    // to it would reach the plant. A session's watch spares most statements
    // the question.
    if (owner_ ? owner_->fileMoved() : databaseFileMoved(handle, nullptr))
        connectionLost(QStringLiteral("the database file was removed or replaced"));
    return runStatement(handle, statement, rows);
}

DbRecordset::Outcome DbRecordset::runStatement(sqlite3* handle, const Statement& statement,
                                               ResultRows* rows)
{
    // The engine reads a statement's text only up to a NUL. A statement with
    // a NUL in a value or in its text fails whole, as one cut short at the NUL
    // would, rather than write the NUL into the plant's data.
    const QStringList& values = statement.values();
    QVarLengthArray<QByteArray, 4> utf8;
    for (const QString& value : values) {
        if (value.contains(QChar(0)))
            return refused(QStringLiteral("a value of the statement holds a NUL character"));
        utf8.append(value.toUtf8());
    }

    // A shape seen before runs its kept statements again with this
    // statement's values. A new shape is translated once, with a parameter
    // where each value goes, and prepared statement by statement as it runs
    // (a statement may need what the one before it made); it is kept once
    // all of them have run.
    StatementCache* cache = owner_ ? &owner_->statements() : nullptr;
    const QList<sqlite3_stmt*>* kept = cache ? cache->find(statement.shape()) : nullptr;
    QByteArray text;
    if (!kept) {
        text = sqlitedialect::toSqlite(statement.shape().fixedTexts().join(u'?')).toUtf8();
        if (text.contains('\0'))
            return refused(QStringLiteral("the statement holds a NUL character"));
    }
    QList<sqlite3_stmt*> fresh;
    const char* next = text.constData();
    const char* const end = next + text.size();
    qsizetype index = 0;
    qsizetype value = 0;
    bool haveRows = false;
    int rc = SQLITE_OK;
    int code = SQLITE_OK;
    QString message;
    for (;;) {
        sqlite3_stmt* stmt = nullptr;
        if (kept) {
            if (index == kept->size())
                break;
            stmt = kept->at(index++);
        } else {
            if (next >= end)
                break;
            const char* tail = nullptr;
            rc = sqlite3_prepare_v2(handle, next, int(end - next), &stmt, &tail);
            if (rc != SQLITE_OK) {
                code = sqlite3_extended_errcode(handle);
                message = QString::fromUtf8(sqlite3_errmsg(handle));
                break;
            }
            next = tail;
            if (!stmt)
                continue; // only blanks or a comment
            fresh.append(stmt);
            if (!values.isEmpty() && !placesFit(stmt, value, values.size(), next >= end)) {
                for (sqlite3_stmt* prepared : fresh)
                    sqlite3_finalize(prepared);
                return refused(QStringLiteral("the statement's places and values do not agree"));
            }
        }
        const int parameters = sqlite3_bind_parameter_count(stmt);
        for (int p = 1; p <= parameters && rc == SQLITE_OK && value < utf8.size(); ++p) {
            const QByteArray& v = utf8[value++];
            rc = sqlite3_bind_text(stmt, p, v.constData(), int(v.size()), SQLITE_STATIC);
        }
        if (rc == SQLITE_OK)
            rc = stepRows(stmt, rows, haveRows);
        if (rc != SQLITE_OK) {
            code = sqlite3_extended_errcode(handle);
            message = QString::fromUtf8(sqlite3_errmsg(handle));
        }
        // Reset at once: a kept statement holds no lock or snapshot between uses.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_OK)
            break;
    }
    if (rc == SQLITE_OK && value != values.size()) {
        // Places hidden after the last statement began (a shape of several
        // statements): found only once they have run.
        rc = SQLITE_ERROR;
        code = SQLITE_ERROR;
        message = QStringLiteral("the statement's places and values do not agree");
    }
    if (rc != SQLITE_OK) {
        if (kept)
            cache->drop(statement.shape());
        for (sqlite3_stmt* stmt : std::as_const(fresh))
            sqlite3_finalize(stmt);
        return failed(code, message);
    }
    // std::as_const: a loop over a non-const empty list allocates one (a
    // detach) on every run of a kept statement.
    if (cache && !kept)
        cache->keep(statement.shape(), std::move(fresh));
    else
        for (sqlite3_stmt* stmt : std::as_const(fresh))
            sqlite3_finalize(stmt);
    return Outcome::Done;
}

DbRecordset::Outcome DbRecordset::refused(const QString& reason)
{
    lastError_ = reason;
    lastFailure_ = Failure::Other;
    lastCode_ = SQLITE_ERROR;
    return Outcome::Failed;
}

DbRecordset::Outcome DbRecordset::failed(int code, const QString& message)
{
    if (isLostConnection(code))
        connectionLost(message);
    lastError_ = message;
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        lastFailure_ = Failure::DuplicateKey;
        break;
    default:
        lastFailure_ = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED
                           ? Failure::Contention
                           : Failure::Other;
    }
    lastCode_ = code;
    return Outcome::Failed;
}

DbRecordset::Outcome DbRecordset::runOdbc(const Statement& statement, ResultRows* rows)
{
    if (!odbc_)
        return refused(QStringLiteral("not connected to the database"));
    return odbcOutcome(odbc_->run(statement, rows));
}

DbRecordset::Outcome DbRecordset::odbcOutcome(const OdbcConnection::Outcome& outcome)
{
    if (outcome.kind == OdbcConnection::Outcome::LinkLost)
        connectionLost(outcome.message);
    if (outcome.kind == OdbcConnection::Outcome::Done)
        return Outcome::Done;
    lastError_ = outcome.message;
    // SQL Server's numbers: a duplicate key in a unique constraint or index;
    // chosen as a deadlock victim (the server rolled the transaction back),
    // or a lock wait that timed out.
    switch (outcome.nativeError) {
    case 2627:
    case 2601:
        lastFailure_ = Failure::DuplicateKey;
        break;
    case 1205:
    case 1222:
        lastFailure_ = Failure::Contention;
        break;
    default:
        lastFailure_ = Failure::Other;
    }
    return Outcome::Failed;
}

bool DbRecordset::OpenQuery(const Statement& statement, int, int)
{
    rows_.clear();
    position_ = 0;
    ResultRows rows;
    if (run(statement, &rows) != Outcome::Done)
        return false;
    rows_ = std::move(rows);
    return true;
}

bool DbRecordset::OpenQuery(const QString& sql, int cursorType, int lockType)
{
    return OpenQuery(Statement(sql), cursorType, lockType);
}

bool DbRecordset::IsEOF() const
{
    return position_ >= rows_.rowCount();
}

void DbRecordset::MoveFirst()
{
    position_ = 0;
}

void DbRecordset::MoveNext()
{
    if (position_ < rows_.rowCount())
        ++position_;
}

void DbRecordset::CloseQuery()
{
    // The rows stay: the current row is read after CloseQuery.
}

qint32 DbRecordset::RecordCount() const
{
    return qint32(rows_.rowCount());
}

QString DbRecordset::FieldValue(int column) const
{
    return rows_.field(position_, column);
}

bool DbRecordset::ExecuteSql(const Statement& statement)
{
    return run(statement, nullptr) == Outcome::Done;
}

bool DbRecordset::ExecuteSql(const QString& sql)
{
    return ExecuteSql(Statement(sql));
}

// Transaction control on the embedded engine; true on success.
bool DbRecordset::execControl(const Statement& statement)
{
    lastCode_ = SQLITE_OK;
    sqlite3* handle = embeddedHandle();
    return handle && runStatement(handle, statement, nullptr) == Outcome::Done;
}

bool DbRecordset::BeginTrans()
{
    if (!db_.isValid() || !db_.isOpen())
        return false;
    if (embedded_) {
        // A write must never go to a file removed or replaced a moment ago:
        // the watch's thread may not have woken yet on a loaded machine, so
        // its notes are taken in here (one read of the kernel's queue per
        // write, nothing beside the write's own sync).
        if (owner_) {
            owner_->takeInFileNotes();
            if (owner_->fileMoved())
                connectionLost(QStringLiteral("the database file was removed or replaced"));
        }
        // IMMEDIATE takes the write lock now, so a test made inside the
        // transaction still holds at commit, whatever other stations do.
        // When the lock stays busy the statements that follow fail and the
        // caller rolls back with its own message.
        static const Statement begin(QStringLiteral("BEGIN IMMEDIATE"));
        if (execControl(begin))
            return true;
        stationLog(QStringLiteral("BeginTrans failed: ") + escapeForLog(lastError_));
        return false;
    }
    // On the ODBC path the connection stays in autocommit mode and the
    // transaction is T-SQL's own, so a transaction the server ended (a
    // deadlock victim's) leaves nothing behind in the driver.
    if (odbcControl(sqliteDialect_ ? QStringLiteral("BEGIN IMMEDIATE")
                                   : QStringLiteral("BEGIN TRANSACTION")))
        return true;
    stationLog(QStringLiteral("BeginTrans failed: ") + escapeForLog(lastError_));
    return false;
}

bool DbRecordset::CommitTrans()
{
    if (!db_.isValid() || !db_.isOpen())
        return false;
    bool gone = false;
    if (embedded_) {
        sqlite3* handle = embeddedHandle();
        if (!handle || sqlite3_get_autocommit(handle))
            return true; // nothing open: the statements already stand on their own
        static const Statement commit(QStringLiteral("COMMIT"));
        if (execControl(commit))
            return true;
        const QString detail = lastError_;
        gone = nothingCanBeWritten(lastCode_);
        // A COMMIT that meets a lock leaves the transaction open; SQLite
        // rolls some other failures back on its own.
        if (!sqlite3_get_autocommit(handle))
            execControl(rollbackStatement());
        lastError_ = detail;
    } else {
        if (odbcControl(QStringLiteral("COMMIT TRANSACTION")))
            return true;
        const QString detail = lastError_;
        RollbackTrans();
        lastError_ = detail;
    }
    stationLog(QStringLiteral("CommitTrans failed: ") + escapeForLog(lastError_));
    if (gone)
        throw StationError(ErrorNumber::DatabaseFailure, QString::fromLatin1(DatabaseFailureText));
    return false;
}

void DbRecordset::BeginSnapshot()
{
    if (!embedded_ || !db_.isOpen() || snapshot_)
        return;
    sqlite3* handle = embeddedHandle();
    // Inside a transaction the statements share one already.
    if (!handle || !sqlite3_get_autocommit(handle) || !inWalMode(handle))
        return;
    // Deferred: the snapshot is taken by the first statement that reads.
    static const Statement begin(QStringLiteral("BEGIN"));
    snapshot_ = execControl(begin);
}

void DbRecordset::EndSnapshot()
{
    if (!snapshot_)
        return;
    snapshot_ = false;
    // A read transaction: its COMMIT writes nothing, it only lets the snapshot go.
    sqlite3* handle = embeddedHandle();
    static const Statement commit(QStringLiteral("COMMIT"));
    if (handle && !sqlite3_get_autocommit(handle))
        execControl(commit);
}

void DbRecordset::RollbackTrans()
{
    if (!db_.isValid() || !db_.isOpen())
        return;
    if (embedded_) {
        sqlite3* handle = embeddedHandle();
        // SQLite may already have rolled back on its own after the failed statement.
        if (handle && !sqlite3_get_autocommit(handle))
            execControl(rollbackStatement());
        return;
    }
    // The server may have ended the transaction itself (a deadlock victim):
    // nothing is left to roll back then.
    odbcControl(sqliteDialect_ ? QStringLiteral("ROLLBACK")
                               : QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
}

// Transaction control on the ODBC path; true on success. A lost link raises.
bool DbRecordset::odbcControl(const QString& sql)
{
    if (!odbc_)
        return refused(QStringLiteral("not connected to the database")) == Outcome::Done;
    return odbcOutcome(odbc_->runBatch(sql)) == Outcome::Done;
}

QString DbRecordset::lastError() const
{
    return lastError_;
}
