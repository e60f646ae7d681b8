/*
 * Turns the server's cells (null, integer, real, text, blob) into SQL Server column types and TDS
 * tokens, and reads a client's RPC parameters back into cells. Cells lie row after row in one
 * vector; a column is read at a stride of the column count. typeOfValues picks a column's type
 * from its values and widenedFor grows its precision or length, valuesFit checks values against a
 * given type, writeColumns writes COLMETADATA and writeRows the ROW tokens. Every width that
 * changes between TDS versions follows the Tokens' version. readParam walks the other way, filling
 * a Cell and a JSON value from the cursor.
 */
#include "Values.h"

#include "CodePage.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace values
{
namespace
{

using u128 = unsigned __int128;

// The code page of every varchar value written and of every varchar inference; readParam's text
// path names the same code page literally.
const char* const PlantCodePage = "CP949";

// A number with a fixed count of decimals: sign, digits without the point.
struct Decimal {
    bool negative = false;
    u128 magnitude = 0;
    // Counted from the rounded magnitude, e.g. "-12.345" at scale 2 gives magnitude 1235 and 2
    // integer digits.
    int integerDigits = 0; // digits left of the point, without leading zeros
};

// Zero has no digits: digitsOf(0) is 0, so a zero decimal gets 0 integer digits.
int digitsOf(u128 v)
{
    int n = 0;
    while (v > 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// A decimal text ("-12.345", "7", ".5") rounded to `scale` decimals, half away from zero.
std::optional<Decimal> parseDecimal(QByteArray text, int scale)
{
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        d.negative = text[i++] == '-';
    QByteArray whole, fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        whole.append(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            fraction.append(text[i++]);
    }
    // A sign alone, or a bare ".", has no digits and is refused.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (i < text.size()) {
        // An exponent: through a double.
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return parseDecimal(QByteArray::number(v, 'f', scale), scale);
    }
    // Leading zeros of the whole part count too: "0099" at scale 35 is refused.
    if (whole.size() + scale > 38)
        return std::nullopt;
    // Rounding looks only at the first dropped digit: "12.345" at scale 2 keeps "34", adds 1 and
    // gives 1235; ".5" at scale 0 gives magnitude 0 + 1 = 1.
    bool roundUp = fraction.size() > scale && fraction[scale] >= '5';
    fraction = fraction.left(scale).leftJustified(scale, '0');
    for (const char c : whole + fraction)
        d.magnitude = d.magnitude * 10 + u128(c - '0');
    if (roundUp)
        d.magnitude += 1;
    // Taken after rounding, since rounding can add a digit: "9.99" at scale 1 gives 99 + 1 = 100,
    // so 3 - 1 = 2 integer digits.
    d.integerDigits = std::max(0, digitsOf(d.magnitude) - scale);
    // A value that rounds to zero, such as "-0.001" at scale 2, loses its sign.
    if (d.magnitude == 0)
        d.negative = false;
    return d;
}

// A real is formatted to exactly scale decimals by Qt, so parseDecimal then finds nothing left to
// round; infinities and NaN are refused before they become text. Blobs and nulls give nothing.
std::optional<Decimal> decimalOf(const Cell& cell, int scale)
{
    switch (cell.kind) {
    case Cell::Integer:
        return parseDecimal(QByteArray::number(cell.integer), scale);
    case Cell::Real:
        if (!std::isfinite(cell.real))
            return std::nullopt;
        return parseDecimal(QByteArray::number(cell.real, 'f', scale), scale);
    case Cell::Text:
        return parseDecimal(cell.bytes, scale);
    default:
        return std::nullopt;
    }
}

std::optional<qint64> integerOf(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Integer:
        return cell.integer;
    case Cell::Real:
        // Only whole reals, and only below 9.2e18 in magnitude so the cast stays inside qint64:
        // 3.0 gives 3, 3.5 gives nothing.
        if (cell.real == std::floor(cell.real) && std::fabs(cell.real) < 9.2e18)
            return qint64(cell.real);
        return std::nullopt;
    case Cell::Text: {
        bool ok = false;
        // toLongLong takes no point, so text "12.0" gives nothing while " 12 " gives 12.
        const qint64 v = cell.bytes.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> doubleOf(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Integer:
        return double(cell.integer);
    case Cell::Real:
        return cell.real;
    case Cell::Text: {
        bool ok = false;
        const double v = cell.bytes.trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QByteArray textOf(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Integer:
        return QByteArray::number(cell.integer);
    case Cell::Real:
        // Fifteen significant digits, so 0.1 reads "0.1" and not its long binary expansion.
        return QByteArray::number(cell.real, 'g', 15);
    default:
        return cell.bytes;
    }
}

// The byte count includes the sign byte writeValue writes first: precision 1-9 takes 5 bytes,
// 10-19 takes 9, 20-28 takes 13, 29-38 takes 17.
int numericBytes(int precision)
{
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// True only when decoding the encoded text gives back the same text; typeOfValues uses it to
// choose varchar over nvarchar.
bool cp949Holds(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return codepage::decode(codepage::encode(text, PlantCodePage), PlantCodePage) == text;
}

// Visits column, column + columns, ... in the row-major vector, e.g. column 1 of 3 visits indices
// 1, 4, 7. Nulls are skipped, so an all-null column passes. columns must be above zero or the
// index never advances.
template <typename F> bool everyValue(const std::vector<Cell>& cells, int column, int columns, F f)
{
    for (size_t i = size_t(column); i < cells.size(); i += size_t(columns))
        if (cells[i].kind != Cell::Null && !f(cells[i]))
            return false;
    return true;
}

// A (n)varchar or varbinary of any length: varchar(max) and its kin from
// TDS 7.2; before it SQL Server sends them as text, ntext and image.
bool asLegacyLob(const tds::Tokens& out, const SqlType& type)
{
    // A negative length stands for max throughout this file.
    return type.length < 0 && out.version < tds::Version::Tds72;
}

// The collation of a character type's TYPE_INFO: from TDS 7.1 (SQL Server
// 2000); a 7.0 client converts by the server's character set.
void writeCollation(tds::Tokens& out)
{
    if (out.version >= tds::Version::Tds71)
        out.raw(QByteArray(PlantCollation, 5));
}

void writeTypeInfo(tds::Tokens& out, const SqlType& type)
{
    // Int and BigInt share one type byte and differ only in the length byte that follows it, 4 or
    // 8.
    switch (type.kind) {
    case SqlType::Bit:
        out.u8(0x68);
        out.u8(1);
        return;
    case SqlType::Int:
        out.u8(0x26);
        out.u8(4);
        return;
    case SqlType::BigInt:
        out.u8(0x26);
        out.u8(8);
        return;
    case SqlType::Float:
        out.u8(0x6d);
        out.u8(8);
        return;
    case SqlType::Numeric:
        out.u8(0x6c);
        out.u8(numericBytes(type.precision));
        out.u8(type.precision);
        out.u8(type.scale);
        return;
    case SqlType::DateTime:
        out.u8(0x6f);
        out.u8(8);
        return;
    case SqlType::NVarChar:
        if (asLegacyLob(out, type)) {
            out.u8(0x63); // ntext
            out.u32(0x7ffffffe);
            writeCollation(out);
            // Before TDS 7.2 the max types carry a 4-byte maximum length, a collation (not for
            // image) and an empty table name.
            out.usVarchar(QString()); // the table: none for a result's expression
            return;
        }
        out.u8(0xe7);
        // The length is in bytes, two per character: nvarchar(10) writes 20; max writes 0xffff.
        out.u16(type.length < 0 ? 0xffff : type.length * 2);
        writeCollation(out);
        return;
    case SqlType::VarBinary:
        if (asLegacyLob(out, type)) {
            out.u8(0x22); // image
            out.u32(0x7fffffff);
            out.usVarchar(QString());
            return;
        }
        out.u8(0xa5);
        out.u16(type.length < 0 ? 0xffff : type.length);
        return;
    case SqlType::VarChar:
    case SqlType::Unknown:
        if (asLegacyLob(out, type)) {
            out.u8(0x23); // text
            out.u32(0x7fffffff);
            writeCollation(out);
            out.usVarchar(QString());
            return;
        }
        out.u8(0xa7);
        // A zero length is written as 1.
        out.u16(type.length < 0 ? 0xffff : std::max(type.length, 1));
        writeCollation(out);
        return;
    }
}

// A (n)varchar or varbinary value: two bytes of length, in parts for max,
// or as a text value before TDS 7.2.
void writeVariable(tds::Tokens& out, bool max, const QByteArray* bytes)
{
    // Three layouts follow, and variableValue reads the last two back. Before 7.2 a max value is a
    // 16-byte pointer, an 8-byte timestamp, then a 4-byte length and the bytes.
    if (max && out.version < tds::Version::Tds72) {
        // A text pointer and timestamp (of a value no one will update
        // through them), then four bytes of length; NULL has no pointer.
        if (!bytes) {
            out.u8(0);
            return;
        }
        out.u8(16);
        out.raw(QByteArray(16, char(0x11)));
        out.raw(QByteArray(8, char(0)));
        out.u32(quint32(bytes->size()));
        out.raw(*bytes);
        return;
    }
    // From 7.2 a max value goes in parts: an 8-byte total, one part of a 4-byte length and its
    // bytes, then a 4-byte zero. "abc" gives total 3, part length 3, "abc", 0. An empty value
    // writes no part, and NULL is a total of all ones with nothing after it.
    if (max) {
        if (!bytes) {
            out.u64(~quint64(0));
            return;
        }
        out.u64(quint64(bytes->size()));
        if (!bytes->isEmpty()) {
            out.u32(quint32(bytes->size()));
            out.raw(*bytes);
        }
        out.u32(0);
        return;
    }
    // A sized value is a 2-byte length and its bytes, with 0xffff for NULL.
    if (!bytes) {
        out.u16(0xffff);
        return;
    }
    out.u16(quint32(bytes->size()));
    out.raw(*bytes);
}

void writeValue(tds::Tokens& out, const SqlType& type, const Cell& cell)
{
    // Any value that does not convert to the column's type is written as NULL (a length byte of
    // 0): text "x" in an Int column comes out NULL.
    const bool null = cell.kind == Cell::Null;
    switch (type.kind) {
    case SqlType::Bit:
    case SqlType::Int:
    case SqlType::BigInt: {
        const int size = type.kind == SqlType::Bit ? 1 : type.kind == SqlType::Int ? 4 : 8;
        const std::optional<qint64> v = null ? std::nullopt : integerOf(cell);
        if (!v) {
            out.u8(0);
            return;
        }
        out.u8(size);
        if (size == 1)
            out.u8(*v != 0);
        else if (size == 4)
            out.u32(quint32(qint32(*v)));
        else
            out.u64(quint64(*v));
        return;
    }
    case SqlType::Float: {
        const std::optional<double> v = null ? std::nullopt : doubleOf(cell);
        if (!v) {
            out.u8(0);
            return;
        }
        out.u8(8);
        quint64 bits;
        // The double's own 8 bytes, copied bit for bit.
        memcpy(&bits, &*v, 8);
        out.u64(bits);
        return;
    }
    case SqlType::Numeric: {
        const std::optional<Decimal> d = null ? std::nullopt : decimalOf(cell, type.scale);
        if (!d) {
            out.u8(0);
            return;
        }
        const int size = numericBytes(type.precision);
        out.u8(size);
        // The sign byte is 1 for positive, 0 for negative, then the magnitude little-endian over
        // size - 1 bytes: 12.35 in numeric(5,2) is magnitude 1235 and writes 05 01 D3 04 00 00.
        out.u8(d->negative ? 0 : 1);
        u128 m = d->magnitude;
        for (int i = 1; i < size; ++i) {
            out.u8(quint32(m & 0xff));
            m >>= 8;
        }
        return;
    }
    case SqlType::DateTime: {
        qint32 days = 0;
        quint32 ticks = 0;
        // Only text cells are dates; the value is days since 1900-01-01 and ticks of 1/300 second
        // since midnight, both from dateTimeTicks.
        if (null || cell.kind != Cell::Text || !dateTimeTicks(cell.bytes, days, ticks)) {
            out.u8(0);
            return;
        }
        out.u8(8);
        out.u32(quint32(days));
        out.u32(ticks);
        return;
    }
    case SqlType::NVarChar: {
        // Text goes out as UCS-2 for nvarchar and through the code page for varchar; a NULL passes
        // no bytes at all.
        const QByteArray bytes = null ? QByteArray() : tds::toUcs2(QString::fromUtf8(textOf(cell)));
        writeVariable(out, type.length < 0, null ? nullptr : &bytes);
        return;
    }
    case SqlType::VarBinary:
        writeVariable(out, type.length < 0, null ? nullptr : &cell.bytes);
        return;
    case SqlType::VarChar:
    case SqlType::Unknown: {
        const QByteArray bytes =
            null ? QByteArray() : codepage::encode(QString::fromUtf8(textOf(cell)), PlantCodePage);
        writeVariable(out, type.length < 0, null ? nullptr : &bytes);
        return;
    }
    }
}

} // namespace

bool dateTimeTicks(const QByteArray& text, qint32& days, quint32& ticks)
{
    // Takes "YYYY-MM-DD", optionally followed by a space or T and "HH:MM", optional seconds and up
    // to nine fraction digits; missing time parts read as 0, so a bare date means midnight.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?"
        "\\s*$"));
    const auto m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (h > 23 || mi > 59 || s > 59)
        return false;
    const double fraction = m.capturedLength(7) ? ("0." + m.captured(7)).toDouble() : 0.0;
    // A second is 300 ticks and the fraction rounds to the nearest tick: "2000-01-01 00:00:01.5"
    // gives 300 + 150 = 450.
    qint64 t = qint64(h * 3600 + mi * 60 + s) * 300 + qint64(std::llround(fraction * 300));
    // Dates before 1900 give negative days.
    qint64 d = QDate(1900, 1, 1).daysTo(date);
    // Rounding can reach a whole day: "23:59:59.999" gives 86399 * 300 + 300 ticks, which wraps to
    // tick 0 of the next day.
    if (t >= 300LL * 86400) {
        t -= 300LL * 86400;
        ++d;
    }
    days = qint32(d);
    ticks = quint32(t);
    return true;
}

SqlType typeOfValues(const std::vector<Cell>& cells, int column, int columns)
{
    // A non-null integer keeps all three flags true only for integers; a real clears integers and
    // texts; a blob clears all three. The first true flag below wins.
    bool integers = true, numbers = true, texts = true, any = false;
    for (size_t i = size_t(column); i < cells.size(); i += size_t(columns)) {
        const Cell& c = cells[i];
        if (c.kind == Cell::Null)
            continue;
        any = true;
        integers = integers && c.kind == Cell::Integer;
        numbers = numbers && (c.kind == Cell::Integer || c.kind == Cell::Real);
        texts = texts && c.kind == Cell::Text;
    }
    if (!any)
        return SqlType::of(SqlType::Int); // SQL Server's type of a NULL
    // Texts that all survive the code page make a varchar, otherwise an nvarchar. A blob, or text
    // mixed with numbers, makes a varbinary. Each starts at length 1 for widenedFor to grow.
    SqlType type;
    if (integers)
        type = SqlType::of(SqlType::Int);
    else if (numbers)
        type = SqlType::of(SqlType::Float);
    else if (texts)
        type = everyValue(cells, column, columns, [](const Cell& c) { return cp949Holds(c.bytes); })
                   ? SqlType::of(SqlType::VarChar, 1)
                   : SqlType::of(SqlType::NVarChar, 1);
    else
        type = SqlType::of(SqlType::VarBinary, 1);
    return widenedFor(type, cells, column, columns);
}

bool valuesFit(const SqlType& type, const std::vector<Cell>& cells, int column, int columns)
{
    // Nulls always fit; the string and binary types take any value, since writeValue converts it
    // through textOf or its bytes.
    switch (type.kind) {
    case SqlType::Bit:
    case SqlType::Int:
    case SqlType::BigInt:
        return everyValue(cells, column, columns,
                          [](const Cell& c) { return integerOf(c).has_value(); });
    case SqlType::Float:
        return everyValue(cells, column, columns,
                          [](const Cell& c) { return doubleOf(c).has_value(); });
    case SqlType::Numeric:
        return everyValue(cells, column, columns,
                          [&](const Cell& c) { return decimalOf(c, type.scale).has_value(); });
    case SqlType::DateTime:
        return everyValue(cells, column, columns, [](const Cell& c) {
            qint32 d;
            quint32 t;
            return c.kind == Cell::Text && dateTimeTicks(c.bytes, d, t);
        });
    default:
        return true;
    }
}

SqlType widenedFor(SqlType type, const std::vector<Cell>& cells, int column, int columns)
{
    for (size_t i = size_t(column); i < cells.size(); i += size_t(columns)) {
        const Cell& c = cells[i];
        if (c.kind == Cell::Null)
            continue;
        switch (type.kind) {
        case SqlType::Int:
            // One value outside 32 bits turns the column into BigInt for good, e.g. 5 and
            // 3000000000 give BigInt.
            if (const auto v = integerOf(c); v && !fitsInt32(*v))
                type.kind = SqlType::BigInt;
            break;
        case SqlType::Numeric:
            // Precision grows to the value's integer digits plus the scale, at most 38: 12345.6 in
            // numeric(5,2) needs 5 + 2 = 7.
            if (const auto d = decimalOf(c, type.scale))
                type.precision =
                    std::min(38, std::max(type.precision, d->integerDigits + type.scale));
            break;
        case SqlType::VarChar:
            // Once a length becomes max (-1) it stops growing. Varchar counts encoded bytes and
            // goes max above 8000; nvarchar counts UTF-16 units and goes max above 4000.
            if (type.length >= 0) {
                const qsizetype n =
                    codepage::encode(QString::fromUtf8(textOf(c)), PlantCodePage).size();
                type.length = n > 8000 ? -1 : std::max(type.length, int(n));
            }
            break;
        case SqlType::NVarChar:
            if (type.length >= 0) {
                const qsizetype n = QString::fromUtf8(textOf(c)).size();
                type.length = n > 4000 ? -1 : std::max(type.length, int(n));
            }
            break;
        case SqlType::VarBinary:
            if (type.length >= 0)
                type.length =
                    c.bytes.size() > 8000 ? -1 : std::max(type.length, int(c.bytes.size()));
            break;
        default:
            break;
        }
    }
    return type;
}

void writeColumns(tds::Tokens& out, const std::vector<Column>& columns)
{
    out.u8(tds::ColMetadata);
    // The column count goes as 2 bytes, and each column repeats user type, flags, TYPE_INFO and a
    // one-byte-length name.
    out.u16(quint32(columns.size()));
    for (const Column& c : columns) {
        // The user type: 2 bytes before TDS 7.2, 4 from 7.2.
        if (out.version >= tds::Version::Tds72)
            out.u32(0);
        else
            out.u16(0);
        out.u16(0x0009); // nullable, updatability unknown
        writeTypeInfo(out, c.type);
        out.bVarchar(c.name);
    }
}

void writeRows(tds::Tokens& out, const std::vector<Column>& columns, const std::vector<Cell>& cells)
{
    const size_t n = columns.size();
    // Only whole rows are written: 2 columns and 5 cells give 2 rows and leave the fifth cell out;
    // no columns give no rows.
    for (size_t row = 0; n > 0 && row + n <= cells.size(); row += n) {
        out.u8(tds::Row);
        for (size_t c = 0; c < n; ++c)
            writeValue(out, columns[c].type, cells[row + c]);
    }
}

void writeReturnInt(tds::Tokens& out, int ordinal, const QString& name, qint32 value)
{
    out.u8(tds::ReturnValue);
    out.u16(quint32(ordinal));
    out.bVarchar(name);
    out.u8(0x01); // an output parameter
    if (out.version >= tds::Version::Tds72)
        out.u32(0); // the user type: 2 bytes before TDS 7.2, 4 from 7.2
    else
        out.u16(0);
    out.u16(0x0001);
    // The value goes as a nullable integer type with a maximum length of 4, then an actual length
    // of 4, then its 4 bytes.
    out.u8(0x26);
    out.u8(4);
    out.u8(4);
    out.u32(quint32(value));
}

namespace
{

// The digits are built from the right, and the do-while makes zero "0". With a scale the digits
// are padded to scale + 1 so a point always has a digit before it: magnitude 5 at scale 2 gives
// "005", then "0.05".
QString decimalText(bool negative, u128 magnitude, int scale)
{
    QByteArray digits;
    do {
        digits.prepend(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    if (scale > 0) {
        digits = digits.rightJustified(scale + 1, '0');
        digits.insert(digits.size() - scale, '.');
    }
    return QString::fromLatin1((negative ? "-" : "") + digits);
}

QString dateTimeText(qint32 days, quint32 ticks)
{
    const QDate date = QDate(1900, 1, 1).addDays(days);
    // Ticks of 1/300 second become milliseconds, rounding down after adding a third of a
    // millisecond: 450 ticks give 4501 / 3 = 1500 ms, 2 ticks give 7 ms.
    const qint64 ms = (qint64(ticks) * 10 + 1) / 3;
    const QTime time = QTime(0, 0).addMSecs(int(ms));
    QString text =
        date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
    // Milliseconds appear only when not zero, so a whole second reads "HH:mm:ss".
    if (time.msec() != 0)
        text += QStringLiteral(".%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

Cell textCell(const QString& text)
{
    Cell c;
    c.kind = Cell::Text;
    c.bytes = text.toUtf8();
    return c;
}

// Reads the bytes of a (n)varchar or varbinary value: null when absent.
std::optional<QByteArray> variableValue(tds::Cursor& in, bool plp)
{
    if (!plp) {
        const quint16 n = in.u16();
        if (n == 0xffff)
            return std::nullopt;
        return in.bytes(n);
    }
    // The total length only marks NULL; the parts are read until a zero-length part, or until a
    // part runs past the message and the cursor goes bad.
    const quint64 total = in.u64();
    if (total == ~quint64(0))
        return std::nullopt;
    QByteArray out;
    for (;;) {
        const quint32 chunk = in.u32();
        if (chunk == 0 || !in.ok())
            break;
        out.append(in.bytes(chunk));
    }
    return out;
}

} // namespace

// The cursor must stand at a parameter's start: its name, status byte and type byte come first.
// value and json are reset on each call, so a NULL parameter leaves a null cell. It returns false
// on a type byte not handled here or a read past the message's end.
bool readParam(tds::Cursor& in, Param& param, tds::Version version)
{
    // A character type's collation comes from TDS 7.1; values in parts
    // (varchar(max) and its kin) from 7.2.
    const bool collations = version >= tds::Version::Tds71;
    const bool parts = version >= tds::Version::Tds72;
    param.name = in.bVarchar();
    param.status = in.u8();
    const quint8 type = in.u8();
    if (!in.ok())
        return false;
    Cell& value = param.value;
    value = Cell();
    param.json = QJsonValue();
    const auto integer = [&](qint64 v) {
        value.kind = Cell::Integer;
        value.integer = v;
        param.json = double(v);
    };
    const auto readFixedInt = [&](int size) {
        switch (size) {
        case 1:
            // One byte is unsigned; two, four and eight bytes are sign-extended.
            integer(in.u8());
            break;
        case 2:
            integer(qint16(in.u16()));
            break;
        case 4:
            integer(qint32(in.u32()));
            break;
        case 8:
            integer(qint64(in.u64()));
            // An 8-byte integer goes into the JSON as a string, since a double cannot hold every
            // 64-bit value exactly.
            param.json = QString::number(value.integer);
            break;
        }
    };
    const auto readFloat = [&](int size) {
        double v;
        if (size == 4) {
            const quint32 bits = in.u32();
            float f;
            memcpy(&f, &bits, 4);
            v = f;
        } else {
            const quint64 bits = in.u64();
            memcpy(&v, &bits, 8);
        }
        value.kind = Cell::Real;
        value.real = v;
        param.json = v;
    };
    const auto readDateTime = [&](int size) {
        qint32 days;
        quint32 ticks;
        if (size == 4) {
            // The 4-byte form is two-byte days and two-byte minutes since midnight, turned into
            // ticks as minutes * 60 * 300.
            days = in.u16();
            ticks = quint32(in.u16()) * 60 * 300;
        } else {
            days = qint32(in.u32());
            ticks = in.u32();
        }
        const QString text = dateTimeText(days, ticks);
        value = textCell(text);
        param.json = text;
    };
    switch (type) {
    case 0x1f: // NULL
        param.type = QStringLiteral("null");
        return in.ok();
    case 0x30:
    case 0x32:
    case 0x34:
    case 0x38:
    case 0x7f: {
        // The fixed types carry no length: 0x30 and 0x32 are one byte, 0x34 two, 0x38 four, 0x7f
        // eight.
        const int size = type == 0x30 || type == 0x32 ? 1 : type == 0x34 ? 2 : type == 0x38 ? 4 : 8;
        param.type = type == 0x32 ? QStringLiteral("bit") : QStringLiteral("int");
        param.size = size;
        readFixedInt(size);
        return in.ok();
    }
    case 0x3b:
    case 0x3e:
        param.type = QStringLiteral("float");
        param.size = type == 0x3b ? 4 : 8;
        readFloat(param.size);
        return in.ok();
    case 0x3d:
    case 0x3a:
        param.type = QStringLiteral("datetime");
        param.size = type == 0x3d ? 8 : 4;
        readDateTime(param.size);
        return in.ok();
    case 0x26:
    case 0x68:
    case 0x6d:
    case 0x6f: {
        param.type = type == 0x26   ? QStringLiteral("int")
                     : type == 0x68 ? QStringLiteral("bit")
                     : type == 0x6d ? QStringLiteral("float")
                                    : QStringLiteral("datetime");
        // The nullable forms give a maximum size, then the actual size; an actual size of 0 is
        // NULL.
        param.size = in.u8();
        const int size = in.u8();
        if (size == 0)
            return in.ok();
        if (type == 0x6d)
            readFloat(size);
        else if (type == 0x6f)
            readDateTime(size);
        else
            readFixedInt(size);
        return in.ok();
    }
    case 0x6a:
    case 0x6c: {
        param.type = type == 0x6a ? QStringLiteral("decimal") : QStringLiteral("numeric");
        param.size = in.u8();
        const int precision = in.u8();
        const int scale = in.u8();
        param.type += QStringLiteral("(%1,%2)").arg(precision).arg(scale);
        const int size = in.u8();
        if (size == 0)
            return in.ok();
        // A sign byte of 0 is negative; the magnitude follows little-endian, so it is rebuilt from
        // the last byte down. 01 D3 04 00 00 at scale 2 gives 1235, text "12.35", a real 12.35.
        const bool negative = in.u8() == 0;
        u128 magnitude = 0;
        const QByteArray bytes = in.bytes(size - 1);
        for (qsizetype i = bytes.size() - 1; i >= 0; --i)
            magnitude = (magnitude << 8) | quint8(bytes[i]);
        const QString text = decimalText(negative, magnitude, scale);
        // A whole number below 2^63 becomes an integer cell; anything else becomes a real, while
        // the JSON keeps the exact digits.
        if (scale == 0 && magnitude < (u128(1) << 63)) {
            value.kind = Cell::Integer;
            value.integer = negative ? -qint64(magnitude) : qint64(magnitude);
        } else {
            value.kind = Cell::Real;
            value.real = text.toDouble();
        }
        param.json = text;
        return in.ok();
    }
    case 0xa7:
    case 0xaf:
    case 0xe7:
    case 0xef:
    case 0xa5:
    case 0xad: {
        const bool national = type == 0xe7 || type == 0xef;
        const bool binary = type == 0xa5 || type == 0xad;
        param.type =
            national ? (type == 0xe7 ? QStringLiteral("nvarchar") : QStringLiteral("nchar"))
            : binary ? (type == 0xa5 ? QStringLiteral("varbinary") : QStringLiteral("binary"))
                     : (type == 0xa7 ? QStringLiteral("varchar") : QStringLiteral("char"));
        const quint16 max = in.u16();
        param.size = max == 0xffff ? -1 : max;
        quint32 lcid = 0x0412;
        bool utf8 = false;
        // The collation's first four bytes, little-endian, hold the LCID in their low 20 bits and
        // a UTF-8 flag at bit 26. A session before 7.1 sends none and keeps the default LCID.
        if (!binary && collations) {
            const QByteArray collation = in.bytes(5);
            if (collation.size() == 5) {
                const quint32 info = quint8(collation[0]) | (quint8(collation[1]) << 8) |
                                     (quint8(collation[2]) << 16) |
                                     (quint32(quint8(collation[3])) << 24);
                lcid = info & 0xfffff;
                utf8 = info & (1u << 26);
            }
        }
        // Only a max parameter (length 0xffff) on 7.2 or later comes in parts; everything else has
        // a 2-byte length.
        const std::optional<QByteArray> bytes = variableValue(in, parts && max == 0xffff);
        if (!bytes)
            return in.ok();
        if (binary) {
            value.kind = Cell::Blob;
            value.bytes = *bytes;
            param.json = QString::fromLatin1(bytes->toHex());
            return in.ok();
        }
        // nvarchar and nchar are UCS-2; other text is UTF-8 when the collation says so, otherwise
        // decoded by its LCID's code page.
        const QString text = national ? tds::fromUcs2(bytes->constData(), bytes->size())
                             : utf8   ? QString::fromUtf8(*bytes)
                                      : codepage::decode(*bytes, codepage::ofLcid(lcid));
        value = textCell(text);
        param.json = text;
        return in.ok();
    }
    case 0x23:
    case 0x63:
    case 0x22: {
        param.type = type == 0x23   ? QStringLiteral("text")
                     : type == 0x63 ? QStringLiteral("ntext")
                                    : QStringLiteral("image");
        param.size = int(in.u32());
        // text and ntext carry a collation from 7.1 and image none; it is skipped, and text is
        // always decoded in CP949.
        if (type != 0x22 && collations)
            in.bytes(5);
        const quint32 n = in.u32();
        if (n == 0xffffffff || !in.ok())
            return in.ok();
        const QByteArray bytes = in.bytes(n);
        if (type == 0x22) {
            value.kind = Cell::Blob;
            value.bytes = bytes;
            param.json = QString::fromLatin1(bytes.toHex());
        } else {
            const QString text = type == 0x63 ? tds::fromUcs2(bytes.constData(), bytes.size())
                                              : codepage::decode(bytes, "CP949");
            value = textCell(text);
            param.json = text;
        }
        return in.ok();
    }
    default:
        return false;
    }
}

} // namespace values
