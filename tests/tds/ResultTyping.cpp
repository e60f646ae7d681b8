/*
 * Guesses a name and SQL Server type for each item of a SELECT's list without running the
 * statement. tokenize turns the text into tokens that always end with an End token. Typer finds
 * the list, splits it at top-level commas and reads the FROM clause for tables and aliases. It
 * then types each item by recursive descent (expr, term, unary, primary, function), where
 * arithmetic applies SQL Server's precision and scale rules for decimals. A star, an empty item or
 * no SELECT gives an empty result, leaving the columns to SQLite; an item whose type cannot be
 * told gets nullopt.
 */
#include "ResultTyping.h"

#include <QSet>

namespace
{

// For String and NString the text has the quotes removed and doubled quotes undone; a bracketed or
// quoted identifier becomes a Word holding only the name inside.
struct Tok {
    enum Kind { Word, Number, String, NString, Param, Op, Open, Close, Comma, Dot, End } kind = End;
    QString text;
};

// Comments and whitespace make no tokens; the closing End token lets the parser look ahead without
// bounds checks.
std::vector<Tok> tokenize(const QString& s)
{
    std::vector<Tok> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unclosed block comment swallows the rest of the text.
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            const bool national = c != u'\'';
            qsizetype j = i + (national ? 2 : 1);
            QString text;
            while (j < n) {
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s[j++];
            }
            out.push_back({national ? Tok::NString : Tok::String, text});
            // Steps past the closing quote; for an unclosed string j is n, so i becomes n + 1 and
            // the loop ends.
            i = j + 1;
        } else if (c == u'[' || c == u'"' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = s.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out.push_back({Tok::Word, s.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                ++j;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == u'@' || c == u'?' || c == u':') {
            qsizetype j = i + 1;
            while (j < n && (wordChar(s[j]) || s[j] == u'@'))
                ++j;
            out.push_back({Tok::Param, s.mid(i, j - i)});
            i = j;
        } else if (wordChar(c) || c == u'#') {
            qsizetype j = i + 1;
            while (j < n && wordChar(s[j]))
                ++j;
            out.push_back({Tok::Word, s.mid(i, j - i)});
            i = j;
        } else if (c == u'(') {
            out.push_back({Tok::Open, QStringLiteral("(")});
            ++i;
        } else if (c == u')') {
            out.push_back({Tok::Close, QStringLiteral(")")});
            ++i;
        } else if (c == u',') {
            out.push_back({Tok::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == u'.') {
            out.push_back({Tok::Dot, QStringLiteral(".")});
            ++i;
        } else {
            // Any other character is an operator; two characters from <>=! and | are joined,
            // giving <=, <>, != and || as one token.
            qsizetype j = i + 1;
            static const QString pairs = QStringLiteral("<>=!|");
            if (j < n && pairs.contains(c) && pairs.contains(s[j]))
                ++j;
            out.push_back({Tok::Op, s.mid(i, j - i)});
            i = j;
        }
    }
    out.push_back({Tok::End, {}});
    return out;
}

bool isWord(const Tok& t, const char* word)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words that close the select list when met outside parentheses, plus the end of text or a
// semicolon.
bool endsSelectList(const Tok& t)
{
    for (const char* w : {"FROM", "INTO", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT",
                          "INTERSECT", "LIMIT"})
        if (isWord(t, w))
            return true;
    return t.kind == Tok::End || (t.kind == Tok::Op && t.text == u";");
}

// Words that can never be an alias, used to tell "t x" from "t JOIN" or "t WHERE".
bool isClauseWord(const Tok& t)
{
    for (const char* w :
         {"LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS", "JOIN", "ON", "WHERE", "GROUP",
          "ORDER", "HAVING", "UNION", "WITH", "EXCEPT", "INTERSECT", "LIMIT", "AS", "FROM"})
        if (isWord(t, w))
            return true;
    return false;
}

// Integer kinds as the decimal of their width (int as numeric(10,0)), so mixing them with a
// numeric follows the decimal rules.
SqlType exactOf(const SqlType& t)
{
    switch (t.kind) {
    case SqlType::Bit:
        return SqlType::numeric(1, 0);
    case SqlType::Int:
        return SqlType::numeric(10, 0);
    case SqlType::BigInt:
        return SqlType::numeric(19, 0);
    default:
        return t;
    }
}

// SQL Server's result of a decimal operation whose precision went past 38:
// the integral part is kept, the scale gives way down to 6.
SqlType capped(int precision, int scale)
{
    // Example: precision 45, scale 10 has 35 integral digits, so scale becomes max(min(10, 6), 38
    // - 35) = 6, giving numeric(38,6); precision 40, scale 4 keeps scale max(4, 2) = 4, giving
    // numeric(38,4).
    if (precision > 38) {
        const int integral = precision - scale;
        scale = std::max(std::min(scale, 6), 38 - integral);
        precision = 38;
    }
    return SqlType::numeric(precision, scale);
}

// Two operand types to the result type. When one side is unknown (a parameter or NULL) the other
// side's type is taken as it is.
std::optional<SqlType> arithmetic(QChar op, const std::optional<SqlType>& a,
                                  const std::optional<SqlType>& b)
{
    if (!a || !b)
        return a ? a : b;
    // Text joined by +: nvarchar if either is, lengths summed up to 8000, and -1 when either is
    // -1; varchar(10) + varchar(5) gives varchar(15).
    if (a->isText() && b->isText() && op == u'+') {
        const bool national = a->kind == SqlType::NVarChar || b->kind == SqlType::NVarChar;
        const int length =
            a->length < 0 || b->length < 0 ? -1 : std::min(a->length + b->length, 8000);
        return SqlType::of(national ? SqlType::NVarChar : SqlType::VarChar, length);
    }
    if (a->kind == SqlType::DateTime || b->kind == SqlType::DateTime)
        return SqlType::of(SqlType::DateTime);
    if (a->kind == SqlType::Float || b->kind == SqlType::Float)
        return SqlType::of(SqlType::Float);
    // Datetime and float have already taken precedence, so any other inexact type leaves the
    // result unknown.
    if (!a->isExact() || !b->isExact())
        return std::nullopt;
    // Only integer kinds on both sides: bigint if either is bigint, else int.
    if (a->kind != SqlType::Numeric && b->kind != SqlType::Numeric)
        return SqlType::of(a->kind == SqlType::BigInt || b->kind == SqlType::BigInt
                               ? SqlType::BigInt
                               : SqlType::Int);
    // Here at least one side is numeric, and the other side's integer kind is widened to its
    // decimal form.
    const SqlType x = exactOf(*a), y = exactOf(*b);
    const int p1 = x.precision, s1 = x.scale, p2 = y.precision, s2 = y.scale;
    switch (op.unicode()) {
    // numeric(5,2) + numeric(10,0): scale 2, precision max(3, 10) + 2 + 1 = 13, giving
    // numeric(13,2).
    case u'+':
    case u'-': {
        const int s = std::max(s1, s2);
        return capped(std::max(p1 - s1, p2 - s2) + s + 1, s);
    }
    case u'*':
        // numeric(5,2) * numeric(4,1) gives numeric(10,3).
        return capped(p1 + p2 + 1, s1 + s2);
    case u'/': {
        // numeric(10,2) / numeric(5,0): scale max(6, 2 + 5 + 1) = 8, precision 10 - 2 + 0 + 8 =
        // 16, giving numeric(16,8).
        const int s = std::max(6, s1 + p2 + 1);
        return capped(p1 - s1 + s2 + s, s);
    }
    // The remainder operator: numeric(5,2) % numeric(4,0) has scale 2 and precision min(3, 4) + 2
    // = 5.
    default: {
        const int s = std::max(s1, s2);
        return capped(std::min(p1 - s1, p2 - s2) + s, s);
    }
    }
}

// Types one select list over a shared token vector. readFrom fills aliases_ and tables_, which
// column() then consults; end_ bounds at(), and selectList narrows it to each item while typing.
class Typer
{
public:
    Typer(const std::vector<Tok>& toks, const PlantTypes& types) : t_(toks), types_(types) {}

    std::vector<ColumnGuess> selectList(size_t from, size_t to);

private:
    // Past end_ this gives the final End token, so parsing of an item stops at the item's end
    // without reading into the next.
    const Tok& at(size_t i) const { return i < end_ ? t_[i] : t_.back(); }
    size_t skipParens(size_t i, size_t to) const;
    void readFrom(size_t i, size_t to);
    std::optional<SqlType> column(const QString& qualifier, const QString& name) const;
    std::optional<SqlType> typeName(size_t& i);

    std::optional<SqlType> expr(size_t& i);
    std::optional<SqlType> term(size_t& i);
    std::optional<SqlType> unary(size_t& i);
    std::optional<SqlType> primary(size_t& i);
    std::optional<SqlType> function(const QString& name, size_t& i);

    const std::vector<Tok>& t_;
    const PlantTypes& types_;
    size_t end_ = 0;
    QHash<QString, QString> aliases_; // alias (upper case) -> table
    QStringList tables_;
};

// From an opening parenthesis at i, the index just after its matching close; to when it is never
// closed.
size_t Typer::skipParens(size_t i, size_t to) const
{
    int depth = 0;
    for (; i < to; ++i) {
        if (t_[i].kind == Tok::Open)
            ++depth;
        else if (t_[i].kind == Tok::Close && --depth == 0)
            return i + 1;
    }
    return to;
}

// Records every table of the FROM clause with its aliases and skips join conditions; it returns at
// the first top-level WHERE, GROUP, ORDER, HAVING or UNION.
void Typer::readFrom(size_t i, size_t to)
{
    // FROM a [AS] x {, | [LEFT|...] JOIN} b [AS] y ON ... : names and aliases only.
    while (i < to) {
        const Tok& t = t_[i];
        if (t.kind == Tok::End || isWord(t, "WHERE") || isWord(t, "GROUP") || isWord(t, "ORDER") ||
            isWord(t, "HAVING") || isWord(t, "UNION"))
            return;
        // A parenthesised source (a subquery) is skipped along with its alias, which is not
        // recorded, so its columns stay untyped.
        if (t.kind == Tok::Open) {
            i = skipParens(i, to);
            if (isWord(t_[i], "AS"))
                ++i;
            if (i < to && t_[i].kind == Tok::Word && !isClauseWord(t_[i]))
                ++i;
            continue;
        }
        if (t.kind != Tok::Word || isClauseWord(t)) {
            ++i;
            continue;
        }
        // Dotted parts are joined, so dbo.t reads as one name; the table is found by its key and
        // by its last part upper-cased, here T.
        QString name = t.text;
        ++i;
        while (i + 1 < to && t_[i].kind == Tok::Dot && t_[i + 1].kind == Tok::Word) {
            name += u'.' + t_[i + 1].text;
            i += 2;
        }
        const QString table = tableKey(name);
        tables_.append(table);
        aliases_.insert(table, table);
        aliases_.insert(name.section(u'.', -1).toUpper(), table);
        if (isWord(t_[i], "AS"))
            ++i;
        if (i < to && t_[i].kind == Tok::Word && !isClauseWord(t_[i]))
            aliases_.insert(t_[i++].text.toUpper(), table);
        // Past the join's condition to the next table.
        int depth = 0;
        while (i < to) {
            const Tok& u = t_[i];
            if (u.kind == Tok::Open)
                ++depth;
            else if (u.kind == Tok::Close)
                --depth;
            else if (depth == 0 &&
                     (u.kind == Tok::Comma || isWord(u, "JOIN") || isWord(u, "WHERE") ||
                      isWord(u, "GROUP") || isWord(u, "ORDER") || isWord(u, "HAVING") ||
                      isWord(u, "UNION") || u.kind == Tok::End))
                break;
            ++i;
        }
        if (i < to && (t_[i].kind == Tok::Comma || isWord(t_[i], "JOIN")))
            ++i;
    }
}

// A qualifier is looked up as an alias first and otherwise taken as a table name; an unqualified
// column gets its type from the first FROM table that has it.
std::optional<SqlType> Typer::column(const QString& qualifier, const QString& name) const
{
    if (!qualifier.isEmpty()) {
        const QString table = aliases_.value(qualifier.toUpper(), tableKey(qualifier));
        return types_.column(table, name);
    }
    for (const QString& table : tables_)
        if (const auto type = types_.column(table, name))
            return type;
    return std::nullopt;
}

// Joins the type word and its parenthesised arguments without spaces, so varchar ( 20 ) is parsed
// as varchar(20).
std::optional<SqlType> Typer::typeName(size_t& i)
{
    if (at(i).kind != Tok::Word)
        return std::nullopt;
    QString text = at(i++).text;
    if (at(i).kind == Tok::Open) {
        text += u'(';
        ++i;
        while (at(i).kind != Tok::Close && at(i).kind != Tok::End)
            text += at(i++).text;
        text += u')';
        ++i;
    }
    return SqlType::parse(text);
}

// The lowest precedence: + and - left to right, with || read as +. Comparisons are not parsed;
// callers skip what follows.
std::optional<SqlType> Typer::expr(size_t& i)
{
    std::optional<SqlType> type = term(i);
    while (at(i).kind == Tok::Op &&
           (at(i).text == u"+" || at(i).text == u"-" || at(i).text == u"||")) {
        const QChar op = at(i).text == u"||" ? QChar(u'+') : at(i).text[0];
        ++i;
        type = arithmetic(op, type, term(i));
    }
    return type;
}

// * / and % bind tighter than + and -, so a + b * c types b * c first.
std::optional<SqlType> Typer::term(size_t& i)
{
    std::optional<SqlType> type = unary(i);
    while (at(i).kind == Tok::Op &&
           (at(i).text == u"*" || at(i).text == u"/" || at(i).text == u"%")) {
        const QChar op = at(i).text[0];
        ++i;
        type = arithmetic(op, type, unary(i));
    }
    return type;
}

// A leading sign is dropped; the operand's type stands.
std::optional<SqlType> Typer::unary(size_t& i)
{
    if (at(i).kind == Tok::Op && (at(i).text == u"-" || at(i).text == u"+")) {
        ++i;
        return unary(i);
    }
    return primary(i);
}

std::optional<SqlType> Typer::primary(size_t& i)
{
    const Tok& t = at(i);
    switch (t.kind) {
    // An exponent makes float; an integer up to int's maximum is int, a larger one a numeric with
    // one digit per character, so 3000000000 is numeric(10,0).
    case Tok::Number: {
        ++i;
        if (t.text.contains(u'e') || t.text.contains(u'E'))
            return SqlType::of(SqlType::Float);
        if (!t.text.contains(u'.')) {
            bool ok = false;
            const qint64 v = t.text.toLongLong(&ok);
            if (ok && v <= std::numeric_limits<qint32>::max())
                return SqlType::of(SqlType::Int);
            return SqlType::numeric(int(t.text.size()), 0);
        }
        // Leading zeros do not count: 0.25 is numeric(2,2), 012.5 is numeric(3,1) and .5 is
        // numeric(1,1).
        const QString whole = t.text.section(u'.', 0, 0);
        const int scale = int(t.text.section(u'.', 1).size());
        qsizetype leading = 0;
        while (leading < whole.size() && whole[leading] == u'0')
            ++leading;
        const int integral = int(whole.size() - leading);
        return SqlType::numeric(std::max(integral + scale, 1), scale);
    }
    // The length counts characters after unquoting, at least 1, so '' is varchar(1).
    case Tok::String:
        ++i;
        return SqlType::of(SqlType::VarChar, std::max<int>(1, int(t.text.size())));
    case Tok::NString:
        ++i;
        return SqlType::of(SqlType::NVarChar, std::max<int>(1, int(t.text.size())));
    case Tok::Param:
        ++i;
        return std::nullopt;
    case Tok::Open: {
        // A scalar subquery is typed by a fresh Typer over the span inside its parentheses; only a
        // one-column list gives a type.
        if (isWord(at(i + 1), "SELECT")) {
            const size_t close = skipParens(i, end_);
            Typer inner(t_, types_);
            const auto guesses = inner.selectList(i + 1, close - 1);
            i = close;
            return guesses.size() == 1 ? guesses[0].type : std::nullopt;
        }
        // A parenthesised expression takes the type of its first expression; the rest up to the
        // matching close is skipped.
        ++i;
        const std::optional<SqlType> type = expr(i);
        // Past anything left inside (a comparison, a list).
        int depth = 1;
        while (at(i).kind != Tok::End && depth > 0) {
            if (at(i).kind == Tok::Open)
                ++depth;
            else if (at(i).kind == Tok::Close)
                --depth;
            ++i;
        }
        return type;
    }
    case Tok::Word: {
        if (isWord(t, "NULL")) {
            ++i;
            return std::nullopt;
        }
        if (isWord(t, "CURRENT_TIMESTAMP")) {
            ++i;
            return SqlType::of(SqlType::DateTime);
        }
        // Only a THEN at this CASE's own depth is typed; a nested CASE raises the depth so its END
        // does not end the outer one, and i ends after the matching END.
        if (isWord(t, "CASE")) {
            // The type of the first THEN's value.
            size_t j = i + 1;
            int depth = 0;
            std::optional<SqlType> type;
            bool typed = false;
            while (at(j).kind != Tok::End) {
                if (isWord(at(j), "CASE"))
                    ++depth;
                else if (isWord(at(j), "END") && depth-- == 0)
                    break;
                else if (!typed && depth == 0 && isWord(at(j), "THEN")) {
                    ++j;
                    type = expr(j);
                    typed = true;
                    continue;
                }
                ++j;
            }
            i = j + 1;
            return type;
        }
        // A word followed by an opening parenthesis is a function call, matched by its upper-cased
        // name.
        if (at(i + 1).kind == Tok::Open) {
            const QString name = t.text.toUpper();
            i += 2;
            return function(name, i);
        }
        // In a dotted chain the last part is the column and the rest its qualifier: s.t.c gives
        // qualifier s.t and name c.
        QString qualifier;
        QString name = t.text;
        ++i;
        while (at(i).kind == Tok::Dot && at(i + 1).kind == Tok::Word) {
            qualifier = qualifier.isEmpty() ? name : qualifier + u'.' + name;
            name = at(i + 1).text;
            i += 2;
        }
        return column(qualifier, name);
    }
    default:
        ++i;
        return std::nullopt;
    }
}

// CONVERT's target type comes before its first comma and CAST's after AS; a * as in COUNT(*) and a
// DISTINCT are skipped. The result is chosen by name from the argument types, and an unknown name
// gives nullopt.
std::optional<SqlType> Typer::function(const QString& name, size_t& i)
{
    // i is past the opening parenthesis; the arguments' types, then past the close.
    std::vector<std::optional<SqlType>> args;
    std::optional<SqlType> castType;
    if (name == u"CONVERT") {
        castType = typeName(i);
        if (at(i).kind == Tok::Comma)
            ++i;
    }
    if (at(i).kind == Tok::Op && at(i).text == u"*")
        ++i;
    if (isWord(at(i), "DISTINCT"))
        ++i;
    while (at(i).kind != Tok::Close && at(i).kind != Tok::End) {
        args.push_back(expr(i));
        if (name == u"CAST" && isWord(at(i), "AS")) {
            ++i;
            castType = typeName(i);
        }
        // Past whatever the argument's expression left (a comparison).
        while (at(i).kind != Tok::Comma && at(i).kind != Tok::Close && at(i).kind != Tok::End) {
            if (at(i).kind == Tok::Open)
                i = skipParens(i, end_);
            else
                ++i;
        }
        if (at(i).kind == Tok::Comma)
            ++i;
    }
    ++i;
    const std::optional<SqlType> first = args.empty() ? std::nullopt : args[0];
    if (name == u"CAST" || name == u"CONVERT")
        return castType;
    if (name == u"COUNT")
        return SqlType::of(SqlType::Int);
    if (name == u"COUNT_BIG")
        return SqlType::of(SqlType::BigInt);
    // A numeric argument widens to precision 38, and AVG keeps a scale of at least 6: AVG of
    // numeric(10,2) is numeric(38,6) while SUM is numeric(38,2). Bit sums as int; other types stay
    // as they are.
    if (name == u"SUM" || name == u"AVG") {
        if (!first)
            return std::nullopt;
        if (first->kind == SqlType::Numeric)
            return SqlType::numeric(38, name == u"AVG" ? std::max(6, first->scale) : first->scale);
        if (first->kind == SqlType::Bit)
            return SqlType::of(SqlType::Int);
        return first;
    }
    if (name == u"ISNULL" || name == u"IFNULL" || name == u"NULLIF" || name == u"MIN" ||
        name == u"MAX" || name == u"ABS" || name == u"ROUND" || name == u"FLOOR" ||
        name == u"CEILING" || name == u"UPPER" || name == u"LOWER" || name == u"LTRIM" ||
        name == u"RTRIM" || name == u"TRIM" || name == u"REPLACE" || name == u"SUBSTRING" ||
        name == u"SUBSTR" || name == u"LEFT" || name == u"RIGHT")
        return first;
    // The first argument whose type is known.
    if (name == u"COALESCE") {
        for (const auto& a : args)
            if (a)
                return a;
        return std::nullopt;
    }
    if (name == u"GETDATE" || name == u"SYSDATETIME" || name == u"DATEADD" || name == u"GETUTCDATE")
        return SqlType::of(SqlType::DateTime);
    // DATEPART arrives as the dialect's strftime: SQL Server's DATEPART is an int.
    if (name == u"DATEPART" || name == u"STRFTIME" || name == u"DATEDIFF" || name == u"YEAR" ||
        name == u"MONTH" || name == u"DAY" || name == u"LEN" || name == u"DATALENGTH" ||
        name == u"CHARINDEX" || name == u"OBJECT_ID" || name == u"LENGTH")
        return SqlType::of(SqlType::Int);
    return std::nullopt;
}

// Skips to SELECT, then past DISTINCT or ALL and past TOP n or TOP (expr), before splitting the
// items.
std::vector<ColumnGuess> Typer::selectList(size_t from, size_t to)
{
    end_ = to;
    size_t i = from;
    while (i < to && !isWord(t_[i], "SELECT"))
        ++i;
    if (i >= to)
        return {};
    ++i;
    if (isWord(at(i), "DISTINCT") || isWord(at(i), "ALL"))
        ++i;
    if (isWord(at(i), "TOP")) {
        ++i;
        i = at(i).kind == Tok::Open ? skipParens(i, to) : i + 1;
    }
    // The items, split at the commas outside parentheses.
    std::vector<std::pair<size_t, size_t>> items;
    size_t start = i;
    int depth = 0;
    for (; i < to; ++i) {
        const Tok& t = t_[i];
        if (t.kind == Tok::Open)
            ++depth;
        else if (t.kind == Tok::Close)
            --depth;
        else if (depth == 0 && t.kind == Tok::Comma) {
            items.push_back({start, i});
            start = i + 1;
        } else if (depth == 0 && endsSelectList(t))
            break;
    }
    items.push_back({start, i});
    // The FROM clause is read before any item is typed, so columns can be found in its tables.
    if (isWord(at(i), "FROM"))
        readFrom(i + 1, to);

    std::vector<ColumnGuess> guesses;
    for (auto [b, e] : items) {
        // An empty item, as in SELECT a,,b, gives up on the whole list.
        if (b >= e)
            return {};
        // A * counts as a star only at an item's start or after a dot (t.*); anywhere else it is
        // multiplication.
        for (size_t k = b; k < e; ++k)
            if (t_[k].kind == Tok::Op && t_[k].text == u"*" &&
                (k == b || t_[k - 1].kind == Tok::Dot))
                return {}; // a star: the columns are SQLite's to tell
        ColumnGuess guess;
        // "x AS name", "x name", "name = x".
        if (e - b >= 3 && t_[e - 2].kind == Tok::Word && isWord(t_[e - 2], "AS")) {
            guess.name = t_[e - 1].text;
            e -= 2;
        } else if (e - b >= 2 && t_[e - 1].kind == Tok::Word && !isClauseWord(t_[e - 1]) &&
                   t_[e - 2].kind != Tok::Dot && t_[e - 2].kind != Tok::Op &&
                   t_[e - 2].kind != Tok::Comma && !isWord(t_[e - 2], "CASE") &&
                   !isWord(t_[e - 1], "END")) {
            guess.name = t_[e - 1].text;
            e -= 1;
        } else if (e - b >= 3 && t_[b].kind == Tok::Word && t_[b + 1].kind == Tok::Op &&
                   t_[b + 1].text == u"=") {
            guess.name = t_[b].text;
            b += 2;
        }
        // end_ is narrowed so typing cannot run past this item, then restored for the next.
        size_t k = b;
        const size_t saved = end_;
        end_ = e;
        guess.type = expr(k);
        end_ = saved;
        if (guess.name.isEmpty()) {
            // A bare column keeps its own name; an expression has none.
            bool bare = true;
            for (size_t m = b; m < e; ++m)
                bare = bare && (t_[m].kind == Tok::Word || t_[m].kind == Tok::Dot);
            if (bare && t_[e - 1].kind == Tok::Word && !isWord(t_[e - 1], "NULL"))
                guess.name = t_[e - 1].text;
        }
        guesses.push_back(guess);
    }
    return guesses;
}

} // namespace

// The bounds leave out the closing End token, which at() still returns past the bound.
std::vector<ColumnGuess> guessSelectList(const QString& statement, const PlantTypes& types)
{
    const std::vector<Tok> toks = tokenize(statement);
    Typer typer(toks, types);
    return typer.selectList(0, toks.size() - 1);
}
