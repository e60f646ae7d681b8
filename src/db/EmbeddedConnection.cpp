#include "db/EmbeddedConnection.h"

#include "db/JournalMode.h"
#include "db/SqliteDialect.h"

#include <algorithm>
#include <sqlite3.h>

namespace
{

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

// What a failure of the engine means for the station.
EngineOutcome failedWith(int code, const QString& message)
{
    if (isLostConnection(code))
        return {EngineOutcome::LinkLost, message, FailureKind::Other};
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return EngineOutcome::failed(message, FailureKind::DuplicateKey);
    default:
        return EngineOutcome::failed(message,
                                     (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED
                                         ? FailureKind::Contention
                                         : FailureKind::Other);
    }
}

} // namespace

void EmbeddedConnection::Close::operator()(sqlite3* handle) const
{
    sqlite3_close(handle);
}

EmbeddedConnection::Prepared& EmbeddedConnection::Prepared::operator=(Prepared&& other) noexcept
{
    std::swap(statements, other.statements);
    return *this;
}

EmbeddedConnection::Prepared::~Prepared()
{
    for (sqlite3_stmt* stmt : std::as_const(statements))
        sqlite3_finalize(stmt);
}

EmbeddedConnection::EmbeddedConnection(sqlite3* handle, std::unique_ptr<sqlite3, Close> owned,
                                       int capacity, bool watched)
    : owned_(std::move(owned)), handle_(handle), watched_(watched), statements_(capacity)
{
}

EmbeddedConnection::~EmbeddedConnection() = default;

Result<std::unique_ptr<EmbeddedConnection>> EmbeddedConnection::open(const QString& path,
                                                                     int capacity)
{
    using Opened = Result<std::unique_ptr<EmbeddedConnection>>;
    sqlite3* handle = nullptr;
    // One thread uses the connection, with a page cache of its own.
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Close> owned(handle); // a handle comes even with a failure
    if (rc != SQLITE_OK)
        return Opened::failure(QString::fromUtf8(sqlite3_errmsg(handle)) +
                               QStringLiteral(" Error opening database"));
    // Codes that tell a file moved away, a unique key and a busy lock apart.
    sqlite3_extended_result_codes(handle, 1);
    // A fresh connection: the functions are registered once, here, and never
    // again (registering again would expire the statements kept later).
    if (!sqlitedialect::registerFunctions(handle))
        return Opened::failure(QString::fromUtf8(sqlite3_errmsg(handle)));
    std::unique_ptr<EmbeddedConnection> connection(
        new EmbeddedConnection(handle, std::move(owned), std::max(capacity, 1), true));
    connection->watch_.watch(path);
    return connection;
}

std::unique_ptr<EmbeddedConnection> EmbeddedConnection::borrow(sqlite3* handle)
{
    if (!handle)
        return nullptr;
    sqlitedialect::prepareConnection(handle);
    return std::unique_ptr<EmbeddedConnection>(new EmbeddedConnection(handle, nullptr, 0, false));
}

bool EmbeddedConnection::fileMoved()
{
    return databaseFileMoved(handle_, watched_ ? &watch_ : nullptr);
}

EngineOutcome EmbeddedConnection::run(const Statement& statement, ResultRows* rows)
{
    // An open file that was deleted or replaced still reads, but nothing written
    // to it would reach the plant. A session's watch spares most statements
    // the question.
    if (fileMoved())
        return {EngineOutcome::LinkLost,
                QStringLiteral("the database file was removed or replaced"), FailureKind::Other};
    return runStatement(statement, rows);
}

EngineOutcome EmbeddedConnection::runStatement(const Statement& statement, ResultRows* rows,
                                               int* failedCode)
{
    // The engine reads a statement's text only up to a NUL. A statement with
    // a NUL in a value or in its text fails whole, as one cut short at the NUL
    // would, rather than write the NUL into the plant's data.
    Values values;
    for (const QString& value : statement.values()) {
        if (value.contains(QChar(0)))
            return EngineOutcome::failed(
                QStringLiteral("a value of the statement holds a NUL character"));
        values.append(value.toUtf8());
    }

    // A shape seen before runs its kept statements again with this
    // statement's values. A new shape is translated once, with a parameter
    // where each value goes, and prepared statement by statement as it runs
    // (a statement may need what the one before it made); it is kept once
    // all of them have run.
    const Prepared* found =
        statements_.capacity() > 0 ? statements_.find(statement.shape()) : nullptr;
    const QList<sqlite3_stmt*>* kept = found ? &found->statements : nullptr;
    QByteArray text;
    if (!kept) {
        text = sqlitedialect::toSqlite(statement.shape().fixedTexts().join(u'?')).toUtf8();
        if (text.contains('\0'))
            return EngineOutcome::failed(QStringLiteral("the statement holds a NUL character"));
    }
    Prepared fresh;
    const char* next = text.constData();
    const char* const end = next + text.size();
    qsizetype index = 0;
    qsizetype used = 0;
    bool haveRows = false;
    int rc = SQLITE_OK;
    int code = SQLITE_OK;
    QString message;
    // The engine's words are taken before the statement is reset.
    const auto noteFailure = [&] {
        code = sqlite3_extended_errcode(handle_);
        message = QString::fromUtf8(sqlite3_errmsg(handle_));
    };
    for (;;) {
        sqlite3_stmt* stmt = nullptr;
        if (kept) {
            if (index == kept->size())
                break;
            stmt = kept->at(index++);
        } else {
            rc = prepare(next, end, &stmt);
            if (rc != SQLITE_OK)
                noteFailure();
            if (!stmt)
                break;
            fresh.statements.append(stmt);
            if (!values.isEmpty() && !placesFit(stmt, used, values.size(), next >= end))
                return EngineOutcome::failed(
                    QStringLiteral("the statement's places and values do not agree"));
        }
        rc = bind(stmt, values, used);
        if (rc == SQLITE_OK)
            rc = read(stmt, execute(stmt), rows, haveRows);
        if (rc != SQLITE_OK)
            noteFailure();
        // Reset at once: a kept statement holds no lock or snapshot between uses.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_OK)
            break;
    }
    if (rc == SQLITE_OK && used != values.size()) {
        // Places hidden after the last statement began (a shape of several
        // statements): found only once they have run.
        rc = SQLITE_ERROR;
        code = SQLITE_ERROR;
        message = QStringLiteral("the statement's places and values do not agree");
    }
    if (rc != SQLITE_OK) {
        if (kept)
            statements_.drop(statement.shape());
        if (failedCode)
            *failedCode = code;
        return failedWith(code, message);
    }
    if (!kept)
        statements_.keep(statement.shape(), std::move(fresh));
    return {};
}

int EmbeddedConnection::prepare(const char*& next, const char* end, sqlite3_stmt** stmt)
{
    *stmt = nullptr;
    // Only blanks or a comment give no statement: on to what follows them.
    while (!*stmt && next < end) {
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle_, next, int(end - next), stmt, &tail);
        if (rc != SQLITE_OK)
            return rc;
        next = tail;
    }
    return SQLITE_OK;
}

int EmbeddedConnection::bind(sqlite3_stmt* stmt, const Values& values, qsizetype& used)
{
    const int parameters = sqlite3_bind_parameter_count(stmt);
    int rc = SQLITE_OK;
    for (int p = 1; p <= parameters && rc == SQLITE_OK && used < values.size(); ++p) {
        const QByteArray& value = values[used++];
        rc = sqlite3_bind_text(stmt, p, value.constData(), int(value.size()), SQLITE_STATIC);
    }
    return rc;
}

int EmbeddedConnection::execute(sqlite3_stmt* stmt)
{
    return sqlite3_step(stmt);
}

int EmbeddedConnection::read(sqlite3_stmt* stmt, int stepped, ResultRows* rows, bool& haveRows)
{
    const int columns = sqlite3_column_count(stmt);
    const bool keep = rows && !haveRows && columns > 0;
    QVarLengthArray<bool, 32> dateTime;
    if (keep) {
        rows->setColumns(columns);
        for (int c = 0; c < columns; ++c)
            dateTime.append(declaredDateTime(stmt, c));
    }
    int rc = stepped;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        if (!keep)
            continue;
        for (int c = 0; c < columns; ++c)
            keepCell(*rows, stmt, c, dateTime[c]);
    }
    haveRows = haveRows || keep;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Transaction control: each statement is made once and kept like any other.
EngineOutcome EmbeddedConnection::control(Control which, int* code)
{
    static const Statement statements[] = {
        Statement(QStringLiteral("BEGIN")),
        Statement(QStringLiteral("BEGIN IMMEDIATE")),
        Statement(QStringLiteral("COMMIT")),
        Statement(QStringLiteral("ROLLBACK")),
    };
    return runStatement(statements[int(which)], nullptr, code);
}
EngineOutcome EmbeddedConnection::begin()
{
    if (watched_) {
        // A write must never go to a file removed or replaced a moment ago:
        // the watch's thread may not have woken yet on a loaded machine, so
        // its notes are taken in here (one read of the kernel's queue per
        // write, nothing beside the write's own sync).
        watch_.takeInNotes();
        if (fileMoved())
            return {EngineOutcome::LinkLost,
                    QStringLiteral("the database file was removed or replaced"),
                    FailureKind::Other};
    }
    // IMMEDIATE takes the write lock now, so a test made inside the
    // transaction still holds at commit, whatever other stations do.
    return control(Control::BeginImmediate);
}

EngineOutcome EmbeddedConnection::commit()
{
    if (sqlite3_get_autocommit(handle_))
        return {}; // nothing open: the statements already stand on their own
    int code = SQLITE_OK;
    EngineOutcome outcome = control(Control::Commit, &code);
    if (outcome.kind != EngineOutcome::Failed)
        return outcome;
    // A COMMIT that meets a lock leaves the transaction open; SQLite rolls
    // some other failures back on its own.
    if (!sqlite3_get_autocommit(handle_)) {
        const EngineOutcome rolledBack = control(Control::Rollback);
        if (rolledBack.kind == EngineOutcome::LinkLost)
            return rolledBack;
    }
    if (nothingCanBeWritten(code))
        outcome.kind = EngineOutcome::Unwritable;
    return outcome;
}

EngineOutcome EmbeddedConnection::rollback()
{
    // SQLite may already have rolled back on its own after the failed statement.
    if (sqlite3_get_autocommit(handle_))
        return {};
    return control(Control::Rollback);
}

bool EmbeddedConnection::beginSnapshot()
{
    // Inside a transaction the statements share one already.
    if (!sqlite3_get_autocommit(handle_) || !inWalMode(handle_))
        return false;
    // Deferred: the snapshot is taken by the first statement that reads.
    return control(Control::Begin).done();
}

void EmbeddedConnection::endSnapshot()
{
    // A read transaction: its COMMIT writes nothing, it only lets the snapshot go.
    if (!sqlite3_get_autocommit(handle_))
        control(Control::Commit);
}
