#include "db/SqliteDialect.h"

#include "db/LocalTimeText.h"

#include <QRegularExpression>
#include <array>
#include <sqlite3.h>

namespace sqlitedialect
{
namespace
{

std::function<QDateTime()>& embeddedClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

void getDate(sqlite3_context* context, int, sqlite3_value**)
{
    const auto& clock = embeddedClock();
    if (clock) {
        const QByteArray text = clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    const LocalTimeText now = localTimeText();
    sqlite3_result_text(context, now.text, int(now.size), SQLITE_TRANSIENT);
}

// Quotes, comments, ISNULL, DATEPART and line ends: where the translation may act.
constexpr std::array<bool, 128> kMayStartChange = [] {
    std::array<bool, 128> table{};
    for (const char c : {'\'', '"', '[', '-', '/', 'I', 'i', 'D', 'd', '\n'})
        table[size_t(c)] = true;
    return table;
}();

bool mayStartChange(QChar c)
{
    const char16_t u = c.unicode();
    return u < kMayStartChange.size() && kMayStartChange[u];
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// A whole line that is "SET NOCOUNT ON" (blanks and a semicolon allowed).
bool isNoCountLine(QStringView line)
{
    // Most lines are told by their first word: a line whose first non-blank
    // characters are plain ASCII other than SET is no such line.
    qsizetype first = 0;
    while (first < line.size() &&
           (line[first] == u' ' || (line[first] >= u'\t' && line[first] <= u'\r')))
        ++first;
    const QStringView word = line.mid(first, 3);
    bool ascii = true;
    for (const QChar c : word)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii && word.compare(u"SET", Qt::CaseInsensitive) != 0)
        return false;
    if (!line.contains(u"NOCOUNT", Qt::CaseInsensitive))
        return false;
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+NOCOUNT\\s+ON\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(line).hasMatch();
}

// The strftime format of a DATEPART part the reports use, or null.
const char16_t* datePartFormat(QStringView part)
{
    static const struct {
        const char16_t* part;
        const char16_t* format;
    } parts[] = {{u"YEAR", u"'%Y'"}, {u"YYYY", u"'%Y'"}, {u"YY", u"'%Y'"},     {u"MONTH", u"'%m'"},
                 {u"MM", u"'%m'"},   {u"M", u"'%m'"},    {u"DAY", u"'%d'"},    {u"DD", u"'%d'"},
                 {u"D", u"'%d'"},    {u"HOUR", u"'%H'"}, {u"HH", u"'%H'"},     {u"MINUTE", u"'%M'"},
                 {u"MI", u"'%M'"},   {u"N", u"'%M'"},    {u"SECOND", u"'%S'"}, {u"SS", u"'%S'"},
                 {u"S", u"'%S'"}};
    for (const auto& p : parts)
        if (part.compare(QStringView(p.part), Qt::CaseInsensitive) == 0)
            return p.format;
    return nullptr;
}

// At i a call "DATEPART ( part ," of a known part: the end of the comma and
// the format; else end 0.
std::pair<qsizetype, const char16_t*> datePartCall(const QString& tsql, qsizetype i)
{
    const qsizetype n = tsql.size();
    if (QStringView(tsql).mid(i, 8).compare(u"DATEPART", Qt::CaseInsensitive) != 0 ||
        (i > 0 && isWordChar(tsql[i - 1])) || (i + 8 < n && isWordChar(tsql[i + 8])))
        return {0, nullptr};
    qsizetype j = i + 8;
    const auto blanks = [&] {
        while (j < n && tsql[j].isSpace())
            ++j;
    };
    blanks();
    if (j >= n || tsql[j] != u'(')
        return {0, nullptr};
    ++j;
    blanks();
    const qsizetype partStart = j;
    while (j < n && tsql[j].isLetter())
        ++j;
    const char16_t* format = datePartFormat(QStringView(tsql).mid(partStart, j - partStart));
    blanks();
    if (!format || j >= n || tsql[j] != u',')
        return {0, nullptr};
    return {j + 1, format};
}

} // namespace

QString toSqlite(const QString& tsql)
{
    // Only the changes are written out: the text between them goes over in
    // one piece, and a statement that needs none is returned as it is.
    QString out;
    bool changed = false;
    qsizetype kept = 0; // tsql from here on is not in out yet
    const auto change = [&](qsizetype from, qsizetype to, QStringView replacement) {
        if (!changed) {
            out.reserve(tsql.size());
            changed = true;
        }
        out += QStringView(tsql).mid(kept, from - kept);
        out += replacement;
        kept = to;
    };
    const qsizetype n = tsql.size();
    qsizetype i = 0;
    bool lineStart = true;
    while (i < n) {
        if (lineStart) {
            lineStart = false;
            qsizetype end = tsql.indexOf(u'\n', i);
            const qsizetype lineEnd = end < 0 ? n : end;
            if (isNoCountLine(QStringView(tsql).mid(i, lineEnd - i))) {
                const qsizetype next = end < 0 ? n : end + 1;
                change(i, next, {});
                i = next;
                lineStart = true;
                continue;
            }
        }
        const QChar c = tsql[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            // A literal or quoted name runs to its closing character; a doubled
            // quote inside it is one quote and keeps the literal open.
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (tsql[j] == close) {
                    if (j + 1 < n && tsql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype stop = j < n ? j + 1 : n;
            for (qsizetype k = i; k < stop; ++k)
                if (tsql[k] == u'\n')
                    lineStart = false; // a line inside a literal is not a statement line
            i = stop;
            continue;
        }
        if (c == u'-' && i + 1 < n && tsql[i + 1] == u'-') {
            const qsizetype end = tsql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == u'/' && i + 1 < n && tsql[i + 1] == u'*') {
            const qsizetype end = tsql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'D' || c == u'd') {
            if (const auto [end, format] = datePartCall(tsql, i); end) {
                change(i, end, QStringLiteral("strftime(") + QString::fromUtf16(format) + u',');
                i = end;
                continue;
            }
        }
        if ((c == u'I' || c == u'i') && (i == 0 || !isWordChar(tsql[i - 1])) &&
            QStringView(tsql).mid(i, 6).compare(u"ISNULL", Qt::CaseInsensitive) == 0 &&
            (i + 6 >= n || !isWordChar(tsql[i + 6]))) {
            qsizetype j = i + 6;
            while (j < n && tsql[j].isSpace())
                ++j;
            if (j < n && tsql[j] == u'(') {
                change(i, i + 6, u"IFNULL");
                i += 6;
                continue;
            }
        }
        ++i;
        if (c == u'\n') {
            lineStart = true;
            continue;
        }
        // Plain text up to the next character that may start something the
        // dialect changes is passed over in one go.
        while (i < n && !mayStartChange(tsql[i]))
            ++i;
    }
    if (!changed)
        return tsql;
    out += QStringView(tsql).mid(kept);
    return out;
}

bool registerFunctions(sqlite3* handle)
{
    sqlite3_busy_timeout(handle, busyTimeoutMs());
    return sqlite3_create_function_v2(handle, "GETDATE", 0, SQLITE_UTF8, nullptr, getDate, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

bool prepareConnection(sqlite3* handle)
{
    // A connection that already knows GETDATE keeps its functions, its busy
    // handler and its prepared statements.
    sqlite3_stmt* probe = nullptr;
    const bool known =
        sqlite3_prepare_v2(handle, "SELECT GETDATE()", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return known || registerFunctions(handle);
}

namespace
{
int g_busyTimeoutMs = BusyTimeoutMs;
}

int busyTimeoutMs()
{
    return g_busyTimeoutMs;
}

void setBusyTimeoutMs(int ms)
{
    g_busyTimeoutMs = ms;
}

void setEmbeddedClock(std::function<QDateTime()> clock)
{
    embeddedClock() = std::move(clock);
}

} // namespace sqlitedialect
