#include "db/OdbcConnection.h"

#include "db/OdbcLibraries.h"
#include "db/SqliteDialect.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

// How a column's values become text (db/FieldText.h): read as the driver's
// own text and classed by the column's SQL type.
enum class OdbcReading : quint8 { Text, Number, Decimal, DateTime, Time, Binary };

namespace
{

using Reading = OdbcReading;

Reading readingOf(SQLSMALLINT type)
{
    switch (type) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return Reading::Number; // the text may come with an exponent
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return Reading::Decimal; // "25.20" from a numeric(7,2): read as 25.2
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return Reading::DateTime; // fractions of a second dropped
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return Reading::Time;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Reading::Binary;
    default:
        return Reading::Text; // texts, integers, dates alone
    }
}

// A number of a fixed scale as the plant reads it: the shortest decimal
// text, the same on SQL Server (numeric(7,2) gives "25.20") as on the
// embedded engine ("25.2"), so a weight reads alike on every screen and sheet.
SQLLEN withoutTrailingZeros(const char* text, SQLLEN size)
{
    if (!std::memchr(text, '.', size_t(size)))
        return size;
    while (size > 0 && text[size - 1] == '0')
        --size;
    if (size > 0 && text[size - 1] == '.')
        --size;
    return size;
}

// SQLSTATE class 08: the link to the server is gone.
bool isLinkFailure(const char* state)
{
    return state[0] == '0' && state[1] == '8';
}

bool connectionDead(SQLHDBC hdbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN r =
        odbcDriverManager().SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

// One diagnostic record of a handle: false when there is none.
struct Diagnostic {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;

    bool read(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record)
    {
        return SQL_SUCCEEDED(odbcDriverManager().SQLGetDiagRec(
            handleType, handle, record, state, &native, text, SQLSMALLINT(sizeof text), &length));
    }
    QString message() const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(text),
                                 std::min<int>(length, int(sizeof text) - 1));
    }
    const char* sqlState() const { return reinterpret_cast<const char*>(state); }
};

// The messages of a connection that could not be made, the environment's
// and the connection's, in the driver manager's and the driver's words.
QString connectFailure(SQLHENV env, SQLHDBC dbc)
{
    QStringList messages;
    const auto add = [&](SQLSMALLINT handleType, SQLHANDLE handle) {
        Diagnostic d;
        for (SQLSMALLINT record = 1; handle && d.read(handleType, handle, record); ++record)
            messages << d.message();
    };
    add(SQL_HANDLE_ENV, env);
    add(SQL_HANDLE_DBC, dbc);
    messages << QStringLiteral("Unable to connect");
    return messages.join(u' ');
}

// A connection handle not (yet) connected.
struct FreeConnection {
    void operator()(void* dbc) const { odbcDriverManager().SQLFreeHandle(SQL_HANDLE_DBC, dbc); }
};

} // namespace

void OdbcConnection::FreeEnvironment::operator()(void* env) const
{
    odbcDriverManager().SQLFreeHandle(SQL_HANDLE_ENV, env);
}

void OdbcConnection::Disconnect::operator()(void* dbc) const
{
    odbcDriverManager().SQLDisconnect(dbc);
    odbcDriverManager().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

struct OdbcConnection::Entry {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // How each column of each result is read, described at the first use:
    // a kept statement's results have the same columns every time.
    std::vector<std::vector<Reading>> readings;
    // A value's buffer, bound to the statement once. FreeTDS prepares a
    // statement again (sp_unprepare, then sp_prepexec: two round trips to the
    // server) after every SQLBindParameter, so a kept statement keeps its
    // bindings and only the bytes and lengths change between uses.
    struct Bound {
        std::vector<char> buffer; // its address is what the driver holds
        SQLLEN length = 0;
        bool longText = false;
        bool wide = false; // UTF-16, as nvarchar
    };
    std::vector<Bound> bound; // one per value, sized once with the shape

    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry()
    {
        if (stmt != SQL_NULL_HSTMT)
            odbcDriverManager().SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
};

OdbcConnection::OdbcConnection(Environment env, Connection dbc, bool sqlite, int capacity,
                               int queryTimeout)
    : env_(std::move(env)), dbc_(std::move(dbc)), sqlite_(sqlite),
      queryTimeout_(std::max(queryTimeout, 0)), entries_(capacity)
{
}

OdbcConnection::~OdbcConnection() = default;

Result<std::unique_ptr<OdbcConnection>> OdbcConnection::connect(const QString& connectionString,
                                                                int loginTimeout, int queryTimeout,
                                                                int capacity)
{
    using Connected = Result<std::unique_ptr<OdbcConnection>>;
    const OdbcDriverManager& odbc = odbcDriverManager();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return Connected::failure(connectFailure(SQL_NULL_HENV, SQL_NULL_HDBC));
    Environment environment(env);
    SQLHDBC dbc = SQL_NULL_HDBC;
    // The driver answers in ODBC 2's words, as the station's connections
    // always had it: its SQLSTATEs (S1T00 for a statement that timed out,
    // 37000 for a deadlock) are those of the log lines support reads.
    if (!SQL_SUCCEEDED(odbc.SQLSetEnvAttr(
            env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_OV_ODBC2)), 0)) ||
        !SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return Connected::failure(connectFailure(env, SQL_NULL_HDBC));
    std::unique_ptr<void, FreeConnection> unconnected(dbc);
    // The login timeout bounds connecting and logging in; FreeTDS takes the
    // connection timeout as the bound of every statement.
    const auto seconds = [](int value) { return reinterpret_cast<SQLPOINTER>(SQLULEN(value)); };
    if (!SQL_SUCCEEDED(
            odbc.SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, seconds(loginTimeout), 0)) ||
        !SQL_SUCCEEDED(
            odbc.SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, seconds(queryTimeout), 0)))
        return Connected::failure(connectFailure(env, dbc));
    // The string goes as UTF-16, as the driver's own wide text: a login or a
    // password beyond ASCII reaches the server as the driver converts it.
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    QString text = connectionString;
    const SQLRETURN connected =
        odbc.SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                               SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(connected))
        return Connected::failure(connectFailure(env, dbc));
    // The SQLite3 ODBC driver puts an SQLite file behind the ODBC path.
    const bool sqlite = connectionString.contains(QLatin1String("{SQLite3}"), Qt::CaseInsensitive);
    std::unique_ptr<OdbcConnection> connection(new OdbcConnection(
        std::move(environment), Connection(unconnected.release()), sqlite, capacity, queryTimeout));
    // The plant's statements run with quoted identifiers on, as SQL Server's
    // own ODBC drivers set them at every login; a failure here shows at the
    // first statement.
    if (!sqlite)
        (void)connection->runBatch(QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    return connection;
}

EngineOutcome OdbcConnection::begin()
{
    return runBatch(sqlite_ ? QStringLiteral("BEGIN IMMEDIATE")
                            : QStringLiteral("BEGIN TRANSACTION"));
}

EngineOutcome OdbcConnection::commit()
{
    EngineOutcome outcome = runBatch(QStringLiteral("COMMIT TRANSACTION"));
    if (outcome.kind != EngineOutcome::Failed)
        return outcome;
    const EngineOutcome rolledBack = rollback();
    if (rolledBack.kind == EngineOutcome::LinkLost)
        return rolledBack;
    return outcome;
}

EngineOutcome OdbcConnection::rollback()
{
    // The server may have ended the transaction itself (a deadlock victim):
    // nothing is left to roll back then.
    return runBatch(sqlite_ ? QStringLiteral("ROLLBACK")
                            : QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
}

EngineOutcome OdbcConnection::allocate(Entry& entry)
{
    if (!SQL_SUCCEEDED(
            odbcDriverManager().SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &entry.stmt))) {
        entry.stmt = SQL_NULL_HSTMT;
        return failure(dbc_.get(), SQL_HANDLE_DBC);
    }
    // FreeTDS bounds a statement by the statement's own timeout only (the
    // connection's is for connecting): a stalled server would otherwise
    // hold the screen for ever.
    if (queryTimeout_ > 0)
        odbcDriverManager().SQLSetStmtAttr(entry.stmt, SQL_ATTR_QUERY_TIMEOUT,
                                           reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout_)), 0);
    return {};
}

EngineOutcome OdbcConnection::runBatch(const QString& sql)
{
    if (!batch_) {
        auto entry = std::make_unique<Entry>();
        if (EngineOutcome allocated = allocate(*entry); !allocated.done())
            return allocated;
        batch_ = std::move(entry);
    }
    QByteArray text = sql.toUtf8();
    EngineOutcome outcome;
    Targets none;
    const SQLRETURN executed = odbcDriverManager().SQLExecDirect(
        batch_->stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
    if (executed == SQL_SUCCESS || executed == SQL_SUCCESS_WITH_INFO || executed == SQL_NO_DATA)
        outcome = read(*batch_, none);
    else
        outcome = failure(batch_->stmt, SQL_HANDLE_STMT);
    odbcDriverManager().SQLFreeStmt(batch_->stmt, SQL_CLOSE);
    return outcome;
}

EngineOutcome OdbcConnection::failure(void* handle, int handleType)
{
    EngineOutcome outcome = EngineOutcome::failed({});
    int nativeError = 0;
    Diagnostic d;
    for (SQLSMALLINT record = 1; d.read(SQLSMALLINT(handleType), handle, record); ++record) {
        if (!outcome.message.isEmpty())
            outcome.message += u' ';
        // The server's own number beside the state: the state alone does not
        // tell a duplicate key from a failed insert, or a deadlock from a
        // missing database.
        outcome.message +=
            d.message() +
            (d.native != 0
                 ? QStringLiteral(" (%1, error %2)").arg(QLatin1String(d.sqlState())).arg(d.native)
                 : QStringLiteral(" (%1)").arg(QLatin1String(d.sqlState())));
        if (isLinkFailure(d.sqlState()))
            outcome.kind = EngineOutcome::LinkLost;
        if (nativeError == 0)
            nativeError = int(d.native);
    }
    if (outcome.message.isEmpty())
        outcome.message = QStringLiteral("the driver gave no reason");
    if (outcome.kind != EngineOutcome::LinkLost && connectionDead(dbc_.get()))
        outcome.kind = EngineOutcome::LinkLost;
    // SQL Server's numbers: a duplicate key in a unique constraint or index;
    // chosen as a deadlock victim (the server rolled the transaction back),
    // or a lock wait that timed out.
    switch (nativeError) {
    case 2627:
    case 2601:
        outcome.failure = FailureKind::DuplicateKey;
        break;
    case 1205:
    case 1222:
        outcome.failure = FailureKind::Contention;
        break;
    default:
        outcome.failure = FailureKind::Other;
    }
    return outcome;
}

bool OdbcConnection::describe(Entry& entry, size_t result, short columns)
{
    if (entry.readings.size() <= result)
        entry.readings.resize(result + 1);
    std::vector<Reading>& readings = entry.readings[result];
    if (readings.size() == size_t(columns))
        return true;
    readings.clear();
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLSMALLINT type = SQL_UNKNOWN_TYPE;
        if (!SQL_SUCCEEDED(odbcDriverManager().SQLDescribeCol(entry.stmt, c, nullptr, 0, nullptr,
                                                              &type, nullptr, nullptr, nullptr))) {
            readings.clear();
            return false;
        }
        readings.push_back(readingOf(type));
    }
    return true;
}

EngineOutcome OdbcConnection::run(const Statement& statement, ResultRows* rows)
{
    Targets targets;
    if (rows)
        targets.rows.push_back(rows);
    return runKept(statement, targets);
}

Statement OdbcConnection::transactionStatement(const std::vector<Statement>& writes,
                                               const Statement& read)
{
    std::vector<Statement> statements = writes;
    statements.push_back(read);
    return Statement::together(statements, QStringLiteral("SET XACT_ABORT ON\r\nBEGIN TRANSACTION"),
                               QStringLiteral("COMMIT TRANSACTION"));
}

EngineOutcome OdbcConnection::writeTogether(const std::vector<Statement>& writes,
                                            const Statement& read, ResultRows& rows)
{
    // The SQLite3 ODBC driver runs one statement of a text only.
    if (sqlite_)
        return EngineConnection::writeTogether(writes, read, rows);
    // The read counts inside the transaction, so one outcome tells all: any
    // error ends the request before the commit (XACT_ABORT), and what the
    // server left of the transaction is rolled back below. Nothing is then
    // written: a statement the server could not run at all (a table gone)
    // ends the request without ending the transaction, and a cancelled
    // request (the statement timeout) leaves it open.
    const Statement joined = transactionStatement(writes, read);
    rows.clear();
    Targets targets;
    targets.rows.push_back(&rows);
    EngineOutcome outcome = runKept(joined, targets);
    if (outcome.kind == EngineOutcome::Failed) {
        rows.clear();
        if (const EngineOutcome rolledBack = rollback(); rolledBack.kind == EngineOutcome::LinkLost)
            return rolledBack;
    }
    return outcome;
}

EngineConnection::Together OdbcConnection::runTogether(const std::vector<Statement>& statements,
                                                       std::vector<ResultRows>& rows)
{
    // The SQLite3 ODBC driver runs one statement of a text only; a file
    // behind it is no network away either.
    if (sqlite_ || statements.size() < 2)
        return EngineConnection::runTogether(statements, rows);
    const Statement joined = Statement::together(statements);
    rows.assign(statements.size(), ResultRows());
    Targets targets;
    for (ResultRows& r : rows)
        targets.rows.push_back(&r);
    Together together;
    together.outcome = runKept(joined, targets);
    together.answered = together.outcome.done() ? qsizetype(statements.size()) : targets.filled;
    // A statement that found nothing answers for those after it, as where
    // they run one by one: their rows, or their failure, do not count. A
    // link that is gone still does.
    for (qsizetype i = 0; i < targets.filled; ++i) {
        if (rows[size_t(i)].rowCount() != 0)
            continue;
        for (size_t after = size_t(i) + 1; after < rows.size(); ++after)
            rows[after].clear();
        if (together.outcome.kind != EngineOutcome::LinkLost) {
            together.outcome = {};
            together.answered = qsizetype(statements.size());
        }
        break;
    }
    return together;
}

EngineOutcome OdbcConnection::runKept(const Statement& statement, Targets& targets)
{
    // A statement with a NUL fails whole rather than write the NUL into
    // the plant's data or be cut short at it.
    const QStringList& values = statement.values();
    for (const QString& value : values)
        if (value.contains(QChar(0)))
            return EngineOutcome::failed(
                QStringLiteral("a value of the statement holds a NUL character"));

    // The kept statement of the shape, made the most recently used; or a new one.
    std::unique_ptr<Entry>* found = entries_.find(statement.shape());
    std::unique_ptr<Entry> fresh;
    Entry* entry = found ? found->get() : nullptr;
    if (!entry) {
        fresh = std::make_unique<Entry>();
        entry = fresh.get();
        if (EngineOutcome prepared = prepare(*entry, statement); !prepared.done())
            return prepared;
    }
    EngineOutcome outcome = bind(*entry, values);
    if (outcome.done())
        outcome = execute(*entry, targets);
    // A statement that failed is prepared afresh next time.
    if (!outcome.done()) {
        if (found)
            entries_.drop(statement.shape());
    } else if (fresh) {
        entries_.keep(statement.shape(), std::move(fresh));
    }
    return outcome;
}

EngineOutcome OdbcConnection::prepare(Entry& entry, const Statement& statement)
{
    if (EngineOutcome allocated = allocate(entry); !allocated.done())
        return allocated;
    QString text = statement.shape().fixedTexts().join(u'?');
    if (sqlite_)
        text = sqlitedialect::toSqlite(text);
    QByteArray sql = text.toUtf8();
    if (sql.contains('\0'))
        return EngineOutcome::failed(QStringLiteral("the statement holds a NUL character"));
    if (!SQL_SUCCEEDED(odbcDriverManager().SQLPrepare(
            entry.stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQLINTEGER(sql.size()))))
        return failure(entry.stmt, SQL_HANDLE_STMT);
    SQLSMALLINT places = 0;
    if (SQL_SUCCEEDED(odbcDriverManager().SQLNumParams(entry.stmt, &places)) &&
        places != statement.values().size())
        return EngineOutcome::failed(
            QStringLiteral("the statement's places and values do not agree"));
    return {};
}

EngineOutcome OdbcConnection::bind(Entry& entry, const QStringList& values)
{
    // Every value as a varchar parameter. The declared size is the same for
    // every value up to the largest varchar: the server's prepared statement
    // declares its parameters once, and a truck number longer than the first
    // one bound must neither be cut to its size nor make the driver prepare
    // the statement again.
    //
    // A value with characters beyond ASCII goes as nvarchar instead: FreeTDS
    // converts a varchar value to the server's code page (949 at the plant)
    // and, meeting a character that code page lacks, abandons the request
    // half sent and leaves the connection unusable for every statement after
    // it. The server converts an nvarchar value itself. Roll numbers, codes
    // and dates are ASCII, so the index on ROLL_NUM is still sought.
    constexpr qsizetype kVarcharSize = 8000;
    constexpr qsizetype kNvarcharSize = 4000;
    if (entry.bound.size() != size_t(values.size()))
        entry.bound = std::vector<Entry::Bound>(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        Entry::Bound& value = entry.bound[size_t(i)];
        const QString& text = values[i];
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        const QByteArray bytes =
            ascii ? text.toLatin1()
                  : QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const qsizetype size = bytes.size();
        const bool longText = ascii ? size > kVarcharSize : text.size() > kNvarcharSize;
        const bool fits = !value.buffer.empty() && size <= qsizetype(value.buffer.size()) &&
                          longText == value.longText && ascii != value.wide;
        if (!fits) {
            // Bound anew (the driver prepares again): the first use, a value
            // longer than any before, or one of the other kind of text.
            value.buffer.assign(
                size_t(std::max<qsizetype>({size, 64, 2 * qsizetype(value.buffer.size())})), '\0');
            value.longText = longText;
            value.wide = !ascii;
            const SQLSMALLINT sqlType = ascii ? (longText ? SQL_LONGVARCHAR : SQL_VARCHAR)
                                              : (longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR);
            const SQLULEN columnSize = longText ? SQLULEN(ascii ? size : text.size())
                                                : SQLULEN(ascii ? kVarcharSize : kNvarcharSize);
            if (!SQL_SUCCEEDED(odbcDriverManager().SQLBindParameter(
                    entry.stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                    ascii ? SQL_C_CHAR : SQL_C_WCHAR, sqlType, columnSize, 0, value.buffer.data(),
                    SQLLEN(value.buffer.size()), &value.length)))
                return failure(entry.stmt, SQL_HANDLE_STMT);
        }
        std::memcpy(value.buffer.data(), bytes.constData(), size_t(size));
        value.length = SQLLEN(size);
    }
    return {};
}

EngineOutcome OdbcConnection::execute(Entry& entry, Targets& targets)
{
    EngineOutcome outcome;
    const SQLRETURN executed = odbcDriverManager().SQLExecute(entry.stmt);
    if (executed == SQL_SUCCESS || executed == SQL_SUCCESS_WITH_INFO || executed == SQL_NO_DATA)
        outcome = read(entry, targets);
    else
        outcome = failure(entry.stmt, SQL_HANDLE_STMT);
    // Closed at once: a kept statement holds no cursor or lock between uses.
    // Its bindings stay (bind).
    odbcDriverManager().SQLFreeStmt(entry.stmt, SQL_CLOSE);
    return outcome;
}

EngineOutcome OdbcConnection::read(Entry& entry, Targets& targets)
{
    for (;;) {
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(odbcDriverManager().SQLNumResultCols(entry.stmt, &columns)))
            return failure(entry.stmt, SQL_HANDLE_STMT);
        // The n-th result that has columns is the n-th target's; results
        // without columns (row counts) and those past the targets are dropped.
        if (columns > 0 && size_t(targets.filled) < targets.rows.size()) {
            const size_t result = size_t(targets.filled);
            if (!describe(entry, result, columns))
                return failure(entry.stmt, SQL_HANDLE_STMT);
            if (EngineOutcome taken =
                    readRows(entry, entry.readings[result], columns, *targets.rows[result]);
                !taken.done())
                return taken;
            ++targets.filled;
        }
        const SQLRETURN more = odbcDriverManager().SQLMoreResults(entry.stmt);
        if (more == SQL_NO_DATA)
            return {};
        if (!SQL_SUCCEEDED(more))
            return failure(entry.stmt, SQL_HANDLE_STMT);
    }
}

EngineOutcome OdbcConnection::readRows(Entry& entry, const std::vector<Reading>& readings,
                                       short columns, ResultRows& rows)
{
    rows.setColumns(columns);
    SQLRETURN fetched;
    QByteArray longValue;
    while (SQL_SUCCEEDED(fetched = odbcDriverManager().SQLFetch(entry.stmt))) {
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            const Reading reading = readings[c - 1];
            const bool binary = reading == Reading::Binary;
            char buffer[256];
            SQLLEN got = 0;
            SQLRETURN r = odbcDriverManager().SQLGetData(
                entry.stmt, c, binary ? SQL_C_BINARY : SQL_C_CHAR, buffer, sizeof buffer, &got);
            if (!SQL_SUCCEEDED(r))
                return failure(entry.stmt, SQL_HANDLE_STMT);
            if (got == SQL_NULL_DATA) {
                rows.addCell(ResultRows::Kind::Null);
                continue;
            }
            // Room for the text, less its terminating NUL.
            const SQLLEN room = binary ? SQLLEN(sizeof buffer) : SQLLEN(sizeof buffer) - 1;
            const char* value = buffer;
            SQLLEN size = got;
            if (r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got > room)) {
                // A long value comes in parts.
                longValue = QByteArray(buffer, room);
                while ((r = odbcDriverManager().SQLGetData(
                            entry.stmt, c, binary ? SQL_C_BINARY : SQL_C_CHAR, buffer,
                            sizeof buffer, &got)) != SQL_NO_DATA) {
                    if (!SQL_SUCCEEDED(r))
                        return failure(entry.stmt, SQL_HANDLE_STMT);
                    const bool more =
                        r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got > room);
                    longValue.append(buffer, more ? room : got);
                    if (!more)
                        break;
                }
                value = longValue.constData();
                size = longValue.size();
            }
            if (reading == Reading::Time) // "HH:mm:ss", fractions dropped
                size = std::min<SQLLEN>(size, 8);
            if (reading == Reading::Decimal)
                size = withoutTrailingZeros(value, size);
            rows.addCell(reading == Reading::Number     ? ResultRows::Kind::Number
                         : reading == Reading::DateTime ? ResultRows::Kind::DateTime
                                                        : ResultRows::Kind::Text,
                         value, size);
        }
    }
    if (fetched != SQL_NO_DATA) {
        rows.clear();
        return failure(entry.stmt, SQL_HANDLE_STMT);
    }
    return {};
}
