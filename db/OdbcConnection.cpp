/*
 * Runs Statements over the ODBC connection handle of Qt's QODBC driver and keeps one prepared
 * statement handle per StatementShape. These handles sit in a most-recently-used list of at most
 * capacity entries. run binds every value as a character parameter and executes the statement.
 * readResults then copies the first result set into ResultRows as text, classed by readingOf, and
 * walks past any later sets. failure gathers the diagnostic records and marks SQLSTATE class 08,
 * or a connection the driver reports dead, as LinkLost, so the caller can tell a lost server from
 * a refused statement. A handle whose run failed is freed, never kept.
 */
#include "db/OdbcConnection.h"

#include "db/SqliteDialect.h"

#include <QSqlDriver>
#include <QVarLengthArray>
#include <algorithm>
#include <sql.h>
#include <sqlext.h>

namespace
{

// How a column's values become text (db/FieldText.h): read as the driver's
// own text and classed by the column's SQL type.
enum class Reading : quint8 { Text, Number, DateTime, Time, Binary };

// Types not listed here, integers and decimals among them, are kept as the driver's text with no
// change.
Reading readingOf(SQLSMALLINT type)
{
    switch (type) {
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return Reading::Number; // the text may come with an exponent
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
        return Reading::Text; // texts, integers, decimals ("25.30"), dates alone
    }
}

// SQLSTATE class 08: the link to the server is gone.
bool isLinkFailure(const char* state)
{
    // Only the first two characters of the SQLSTATE that SQLGetDiagRec wrote are read.
    return state[0] == '0' && state[1] == '8';
}

bool connectionDead(SQLHDBC hdbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    // A driver that cannot answer this attribute fails the call, and the connection then counts as
    // alive.
    const SQLRETURN r = SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

} // namespace

void* odbcHandleOf(const QSqlDatabase& db)
{
    // Only an open QODBC connection with a driver yields a handle; anything else gives null, which
    // open turns into a null OdbcConnection.
    if (!db.isOpen() || db.driverName() != QLatin1String("QODBC") || !db.driver())
        return nullptr;
    // Qt 6 hands the handle over as a void*; Qt 5 named it SQLHANDLE.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "void*") != 0 && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return nullptr;
    // The variant stores the handle pointer itself, so it is read out of the variant's own
    // storage.
    return *static_cast<void* const*>(handle.constData());
}

bool odbcConnectionDead(const QSqlDatabase& db)
{
    // A closed connection counts as dead; an open one whose handle cannot be had counts as alive.
    if (!db.isOpen())
        return true;
    SQLHDBC hdbc = odbcHandleOf(db);
    return hdbc && connectionDead(hdbc);
}

struct OdbcConnection::Entry {
    StatementShape shape;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool described = false;
    std::vector<Reading> readings; // of the first result's columns
};

// A negative capacity becomes 0, and with 0 run frees every handle after its use instead of
// keeping it.
OdbcConnection::OdbcConnection(void* hdbc, bool sqlite, int capacity)
    : hdbc_(hdbc), sqlite_(sqlite), capacity_(std::max(capacity, 0))
{
}

OdbcConnection::~OdbcConnection()
{
    for (const auto& entry : entries_)
        release(*entry);
}

std::unique_ptr<OdbcConnection> OdbcConnection::open(const QSqlDatabase& db, int capacity)
{
    SQLHDBC hdbc = odbcHandleOf(db);
    if (!hdbc)
        return nullptr;
    // The SQLite3 ODBC driver puts an SQLite file behind the ODBC path.
    const bool sqlite = db.databaseName().contains(QLatin1String("{SQLite3}"), Qt::CaseInsensitive);
    return std::unique_ptr<OdbcConnection>(new OdbcConnection(hdbc, sqlite, capacity));
}

// The handle is reset to null after freeing, so a second release of the same entry frees nothing.
void OdbcConnection::release(Entry& entry)
{
    if (entry.stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, entry.stmt);
    entry.stmt = SQL_NULL_HSTMT;
}

OdbcConnection::Outcome OdbcConnection::failure(void* handle, int handleType)
{
    // Starts as Failed with an empty message; each diagnostic record is appended as "text
    // (SQLSTATE)", with spaces between records.
    Outcome outcome{Outcome::Failed, {}};
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024];
    SQLSMALLINT length = 0;
    // Records are numbered from 1, and the loop ends at the first number the driver no longer
    // answers.
    for (SQLSMALLINT record = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(SQLSMALLINT(handleType), handle, record, state, &native, text,
                                     SQLSMALLINT(sizeof text), &length));
         ++record) {
        if (!outcome.message.isEmpty())
            outcome.message += u' ';
        // length is the message's full length, which can exceed the buffer, so it is capped at
        // 1023 bytes (the buffer less its NUL); a 1500-byte message is cut to 1023.
        outcome.message +=
            QString::fromUtf8(reinterpret_cast<const char*>(text),
                              std::min<int>(length, int(sizeof text) - 1)) +
            QStringLiteral(" (%1)").arg(QLatin1String(reinterpret_cast<const char*>(state)));
        if (isLinkFailure(reinterpret_cast<const char*>(state)))
            outcome.kind = Outcome::LinkLost;
        // The native code kept is the first nonzero one among the records.
        if (outcome.nativeError == 0)
            outcome.nativeError = int(native);
    }
    if (outcome.message.isEmpty())
        outcome.message = QStringLiteral("the driver gave no reason");
    // Even without a class-08 state, the dead-connection flag turns the failure into LinkLost, so
    // a statement failing on a broken link is not answered as a refused one.
    if (outcome.kind != Outcome::LinkLost && connectionDead(hdbc_))
        outcome.kind = Outcome::LinkLost;
    return outcome;
}

bool OdbcConnection::describe(Entry& entry, short columns)
{
    // Readings are rebuilt from empty; described turns true only after every column was read, and
    // a short readings list sends readResults back here on the next run.
    entry.readings.clear();
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLSMALLINT type = SQL_UNKNOWN_TYPE;
        if (!SQL_SUCCEEDED(SQLDescribeCol(entry.stmt, c, nullptr, 0, nullptr, &type, nullptr,
                                          nullptr, nullptr)))
            return false;
        entry.readings.push_back(readingOf(type));
    }
    entry.described = true;
    return true;
}

OdbcConnection::Outcome OdbcConnection::readResults(Entry& entry, ResultRows* rows)
{
    // Only the first result set with columns is copied, and only when rows is given; every later
    // set is stepped over with SQLMoreResults.
    bool haveRows = false;
    for (;;) {
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(entry.stmt, &columns)))
            return failure(entry.stmt, SQL_HANDLE_STMT);
        // A kept statement is described once and reused; it is described again only when the
        // column count differs from the kept readings.
        if (columns > 0 && rows && !haveRows) {
            // A kept statement's first result has the same columns every time.
            if ((!entry.described || entry.readings.size() != size_t(columns)) &&
                !describe(entry, columns))
                return failure(entry.stmt, SQL_HANDLE_STMT);
            rows->setColumns(columns);
            SQLRETURN fetched;
            QByteArray longValue;
            // Each fetched row adds one cell per column in column order, so the cells follow row
            // after row.
            while (SQL_SUCCEEDED(fetched = SQLFetch(entry.stmt))) {
                for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                    const Reading reading = entry.readings[c - 1];
                    const bool binary = reading == Reading::Binary;
                    char buffer[256];
                    SQLLEN got = 0;
                    // Binary columns come as raw bytes; all others come as the driver's character
                    // text, NUL-terminated in the buffer.
                    SQLRETURN r = SQLGetData(entry.stmt, c, binary ? SQL_C_BINARY : SQL_C_CHAR,
                                             buffer, sizeof buffer, &got);
                    if (!SQL_SUCCEEDED(r))
                        return failure(entry.stmt, SQL_HANDLE_STMT);
                    if (got == SQL_NULL_DATA) {
                        rows->addCell(ResultRows::Kind::Null);
                        continue;
                    }
                    // Room for the text, less its terminating NUL.
                    const SQLLEN room = binary ? SQLLEN(sizeof buffer) : SQLLEN(sizeof buffer) - 1;
                    const char* value = buffer;
                    SQLLEN size = got;
                    // When the value did not fit, the buffer holds room bytes of it (255 of text,
                    // 256 of binary), and further calls on the same column return the rest; a
                    // 600-byte text arrives as 255, 255, then the last 90 with SQL_SUCCESS.
                    if (r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got > room)) {
                        // A long value comes in parts.
                        longValue = QByteArray(buffer, room);
                        while ((r = SQLGetData(entry.stmt, c, binary ? SQL_C_BINARY : SQL_C_CHAR,
                                               buffer, sizeof buffer, &got)) != SQL_NO_DATA) {
                            if (!SQL_SUCCEEDED(r))
                                return failure(entry.stmt, SQL_HANDLE_STMT);
                            const bool more =
                                r == SQL_SUCCESS_WITH_INFO && (got == SQL_NO_TOTAL || got > room);
                            // A part that filled the buffer adds room bytes; the last part adds
                            // got, its own length.
                            longValue.append(buffer, more ? room : got);
                            if (!more)
                                break;
                        }
                        value = longValue.constData();
                        size = longValue.size();
                    }
                    // "12:30:45.123" is cut to its first eight characters, "12:30:45".
                    if (reading == Reading::Time) // "HH:mm:ss", fractions dropped
                        size = std::min<SQLLEN>(size, 8);
                    rows->addCell(reading == Reading::Number     ? ResultRows::Kind::Number
                                  : reading == Reading::DateTime ? ResultRows::Kind::DateTime
                                                                 : ResultRows::Kind::Text,
                                  value, size);
                }
            }
            // A fetch loop that stopped on anything but SQL_NO_DATA is an error, and the rows
            // copied so far are cleared so no partial result is left.
            if (fetched != SQL_NO_DATA) {
                rows->clear();
                return failure(entry.stmt, SQL_HANDLE_STMT);
            }
            haveRows = true;
        }
        // Steps to the next result of a batch; SQL_NO_DATA means every result has been read.
        const SQLRETURN more = SQLMoreResults(entry.stmt);
        if (more == SQL_NO_DATA)
            return {};
        if (!SQL_SUCCEEDED(more))
            return failure(entry.stmt, SQL_HANDLE_STMT);
    }
}

OdbcConnection::Outcome OdbcConnection::run(const Statement& statement, ResultRows* rows)
{
    // A statement with a NUL fails whole rather than write the NUL into
    // the plant's data or be cut short at it.
    const QStringList& values = statement.values();
    QVarLengthArray<QByteArray, 4> utf8;
    for (const QString& value : values) {
        if (value.contains(QChar(0)))
            return {Outcome::Failed,
                    QStringLiteral("a value of the statement holds a NUL character")};
        utf8.append(value.toUtf8());
    }

    // The kept statement of the shape, made the most recently used; or a new one.
    std::unique_ptr<Entry> entry;
    // The search starts at the back, the most recently used end; a found entry is taken out here
    // and appended again only after a successful run.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if ((*it)->shape == statement.shape()) {
            entry = std::move(*it);
            // std::next(it).base() is the forward iterator to the element it points at.
            entries_.erase(std::next(it).base());
            break;
        }
    }
    if (!entry) {
        entry = std::make_unique<Entry>();
        entry->shape = statement.shape();
        // A failed allocation is reported from the connection's diagnostics, since no statement
        // handle exists.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc_, &entry->stmt))) {
            entry->stmt = SQL_NULL_HSTMT;
            return failure(hdbc_, SQL_HANDLE_DBC);
        }
        // The fixed texts joined by ?: {"SELECT x FROM t WHERE a = ", " AND b = ", ""} gives
        // "SELECT x FROM t WHERE a = ? AND b = ?", two places for two values.
        QString text = statement.shape().fixedTexts().join(u'?');
        // The text is rewritten only when the connection leads to an SQLite file.
        if (sqlite_)
            text = sqlitedialect::toSqlite(text);
        QByteArray sql = text.toUtf8();
        if (sql.contains('\0')) {
            release(*entry);
            return {Outcome::Failed, QStringLiteral("the statement holds a NUL character")};
        }
        if (!SQL_SUCCEEDED(SQLPrepare(entry->stmt, reinterpret_cast<SQLCHAR*>(sql.data()),
                                      SQLINTEGER(sql.size())))) {
            const Outcome failed = failure(entry->stmt, SQL_HANDLE_STMT);
            release(*entry);
            return failed;
        }
        SQLSMALLINT places = 0;
        // Places must match values exactly; a driver that cannot count its places skips this
        // check.
        if (SQL_SUCCEEDED(SQLNumParams(entry->stmt, &places)) && places != values.size()) {
            release(*entry);
            return {Outcome::Failed,
                    QStringLiteral("the statement's places and values do not agree")};
        }
    }

    // Every value as a varchar parameter, for this run. The declared size is
    // the same for every value up to the largest varchar: the server's
    // prepared statement declares its parameters once, and a truck number
    // longer than the first one bound must neither be cut to its size nor
    // make the driver prepare the statement again.
    constexpr qsizetype kVarcharSize = 8000;
    // The driver reads each length through its pointer when the statement executes, so lengths and
    // utf8 must live until SQLExecute has returned.
    QVarLengthArray<SQLLEN, 4> lengths(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const qsizetype size = utf8[i].size();
        lengths[i] = SQLLEN(size);
        const bool longText = size > kVarcharSize;
        // A value over 8000 bytes goes as a long varchar declared at its own size; any other goes
        // as varchar(8000), so a 12-byte value is bound with size 8000 and length 12.
        if (!SQL_SUCCEEDED(SQLBindParameter(entry->stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                                            SQL_C_CHAR, longText ? SQL_LONGVARCHAR : SQL_VARCHAR,
                                            SQLULEN(longText ? size : kVarcharSize), 0,
                                            utf8[i].data(), lengths[i], &lengths[i]))) {
            const Outcome failed = failure(entry->stmt, SQL_HANDLE_STMT);
            release(*entry);
            return failed;
        }
    }

    Outcome outcome;
    // SQL_NO_DATA answers a searched update or delete that touched no row, which still counts as
    // run.
    const SQLRETURN executed = SQLExecute(entry->stmt);
    if (executed == SQL_SUCCESS || executed == SQL_SUCCESS_WITH_INFO || executed == SQL_NO_DATA)
        outcome = readResults(*entry, rows);
    else
        outcome = failure(entry->stmt, SQL_HANDLE_STMT);
    // Closed at once: a kept statement holds no cursor or lock between uses.
    SQLFreeStmt(entry->stmt, SQL_CLOSE);
    // Unbinding matters: the bound utf8 buffers are destroyed on return, and a kept handle must
    // not point into them.
    SQLFreeStmt(entry->stmt, SQL_RESET_PARAMS);

    // With a failed outcome or capacity 0, the handle is freed and the entry is destroyed at
    // return.
    if (outcome.kind != Outcome::Done || capacity_ == 0) {
        // A statement that failed is prepared afresh next time.
        release(*entry);
        return outcome;
    }
    // At capacity, the least recently used entry at the front is freed and removed before this one
    // goes to the back.
    if (int(entries_.size()) >= capacity_) {
        release(*entries_.front());
        entries_.erase(entries_.begin());
    }
    entries_.push_back(std::move(entry));
    return outcome;
}
