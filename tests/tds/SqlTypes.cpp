/*
 * Reads a T-SQL schema script into each table's column types and unique keys, and writes types
 * back out as T-SQL text. PlantTypes::parse removes line comments and splits the script at
 * semicolons. It then reads each statement as either a CREATE TABLE, whose body bodyItems splits
 * into column items and table constraints, or a CREATE INDEX; any other statement stops the parse
 * with an error. Tables are keyed through tableKey and columns by upper case, so column, hasTable
 * and uniqueKey ignore case, brackets and a dbo. owner. SqlType::parse folds each declared type
 * name onto the smaller set of kinds.
 */
#include "SqlTypes.h"

#include <QRegularExpression>

QString SqlType::text() const
{
    // A length of -1 prints as "max", so VarChar with length -1 gives "varchar(max)".
    const QString size = length < 0 ? QStringLiteral("max") : QString::number(length);
    switch (kind) {
    case Bit:
        return QStringLiteral("bit");
    case Int:
        return QStringLiteral("int");
    case BigInt:
        return QStringLiteral("bigint");
    case Float:
        return QStringLiteral("float");
    case Numeric:
        return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
    case VarChar:
        return QStringLiteral("varchar(%1)").arg(size);
    case NVarChar:
        return QStringLiteral("nvarchar(%1)").arg(size);
    case DateTime:
        return QStringLiteral("datetime");
    case VarBinary:
        return QStringLiteral("varbinary(%1)").arg(size);
    case Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

SqlType SqlType::numeric(int precision, int scale)
{
    // Precision is held to 1..38 and scale to 0..precision; for example, numeric(40, 45) becomes
    // numeric(38,38).
    precision = std::clamp(precision, 1, 38);
    return {Numeric, 0, precision, std::clamp(scale, 0, precision)};
}

std::optional<SqlType> SqlType::parse(const QString& declaration)
{
    // A word name, then an optional parenthesised size that may be a word (so "max" fits), then an
    // optional second number: "decimal(9, 2)" captures decimal, 9 and 2.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\w+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = re.match(declaration);
    if (!m.hasMatch())
        return std::nullopt;
    const QString name = m.captured(1).toLower();
    const QString size = m.captured(2);
    // A size of "max" gives -1, no size gives 1, and any other word gives toInt's result, which is
    // 0 for one that is not a number.
    const int length = size.compare(u"max", Qt::CaseInsensitive) == 0 ? -1
                       : size.isEmpty()                               ? 1
                                                                      : size.toInt();
    // char, binary, smallint, tinyint, real and smalldatetime fold onto varchar, varbinary, int,
    // float and datetime.
    if (name == u"varchar" || name == u"char")
        return of(VarChar, length);
    if (name == u"nvarchar" || name == u"nchar")
        return of(NVarChar, length);
    // sysname is always nvarchar(128), whatever size follows it.
    if (name == u"sysname")
        return of(NVarChar, 128);
    if (name == u"varbinary" || name == u"binary")
        return of(VarBinary, length);
    if (name == u"numeric" || name == u"decimal")
        return numeric(size.isEmpty() ? 18 : size.toInt(), m.captured(3).toInt());
    if (name == u"int" || name == u"smallint" || name == u"tinyint")
        return of(Int);
    if (name == u"bigint")
        return of(BigInt);
    if (name == u"bit")
        return of(Bit);
    if (name == u"float" || name == u"real")
        return of(Float);
    if (name == u"datetime" || name == u"smalldatetime")
        return of(DateTime);
    return std::nullopt;
}

QString tableKey(const QString& name)
{
    // Upper case comes first, so the owner test is case-blind: "[dbo].[MK_DAYMAKE]" becomes
    // "DBO.MK_DAYMAKE", then "MK_DAYMAKE".
    QString key = name.trimmed().toUpper();
    key.remove(u'[').remove(u']');
    if (key.startsWith(u"DBO."))
        key = key.mid(4);
    return key;
}

namespace
{

QStringList columnList(const QString& inParentheses)
{
    QStringList columns;
    for (const QString& c : inParentheses.split(u','))
        columns.append(c.trimmed().section(u' ', 0, 0).remove(u'[').remove(u']').toUpper());
    return columns;
}

// The items of a CREATE TABLE body, split at the commas outside parentheses.
QStringList bodyItems(const QString& body)
{
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    // Depth counting keeps the comma of "numeric(9,2)" inside its item. A trailing comma leaves an
    // empty last item, which then fails as a column.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == u'(')
            ++depth;
        else if (body[i] == u')')
            --depth;
        else if (body[i] == u',' && depth == 0) {
            items.append(body.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    items.append(body.mid(start).trimmed());
    return items;
}

} // namespace

void PlantTypes::add(const QString& table, const QString& column, const SqlType& type)
{
    // QHash::insert replaces the type of a column added before.
    tables_[tableKey(table)].insert(column.toUpper(), type);
}

bool PlantTypes::parse(const QString& script, QString* error)
{
    QString text = script;
    // Comments go before the split at ';', so a semicolon inside a comment never ends a statement.
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    text.remove(comment);
    // The greedy (.*), with DotMatchesEverything and the $ anchor, takes the body up to the
    // statement's last ')'.
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+([\\w.\\[\\]]+)\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(?:(?:NON)?CLUSTERED\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+"
                       "([\\w.\\[\\]]+)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression constraint(
        QStringLiteral(
            "^CONSTRAINT\\s+(\\w+)\\s+(PRIMARY\\s+KEY|UNIQUE)\\s*(?:(?:NON)?CLUSTERED\\s*)?"
            "\\(([^)]*)\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columnItem(
        QStringLiteral("^([\\w\\[\\]]+)\\s+(\\w+\\s*(?:\\([^)]*\\))?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString& raw : text.split(u';')) {
        const QString statement = raw.trimmed();
        if (statement.isEmpty())
            continue;
        if (const auto m = createTable.match(statement); m.hasMatch()) {
            const QString table = tableKey(m.captured(1));
            // The table entry exists before its columns are read. Columns inserted before a
            // failing item stay, even though parse returns false.
            auto& columns = tables_[table];
            for (const QString& item : bodyItems(m.captured(2))) {
                if (const auto c = constraint.match(item); c.hasMatch()) {
                    // The constraint is told apart as PRIMARY KEY or UNIQUE by its first letter
                    // alone.
                    const bool primary = c.captured(2).startsWith(u'P', Qt::CaseInsensitive);
                    keys_.append({table, columnList(c.captured(3)), c.captured(1),
                                  primary ? UniqueKey::PrimaryKey : UniqueKey::Constraint});
                    continue;
                }
                const auto col = columnItem.match(item);
                const std::optional<SqlType> type =
                    col.hasMatch() ? SqlType::parse(col.captured(2)) : std::nullopt;
                if (!type) {
                    *error = QStringLiteral("cannot read the column '%1' of %2").arg(item, table);
                    return false;
                }
                const QString name = col.captured(1).remove(u'[').remove(u']').toUpper();
                columns.insert(name, *type);
                // Inline keys get made-up names. PRIMARY KEY is tested first, so a UNIQUE ROLL_NUM
                // in MK_X becomes "UQ__MK_X__ROLL_NUM".
                const QString rest = col.captured(3).toUpper();
                if (rest.contains(u"PRIMARY KEY"))
                    keys_.append({table,
                                  {name},
                                  QStringLiteral("PK__%1").arg(table),
                                  UniqueKey::PrimaryKey});
                else if (rest.contains(u"UNIQUE"))
                    keys_.append({table,
                                  {name},
                                  QStringLiteral("UQ__%1__%2").arg(table, name),
                                  UniqueKey::Constraint});
            }
            continue;
        }
        if (const auto m = createIndex.match(statement); m.hasMatch()) {
            // Non-unique indexes are accepted but not recorded.
            if (!m.captured(1).isEmpty())
                keys_.append({tableKey(m.captured(3)), columnList(m.captured(4)), m.captured(2),
                              UniqueKey::Index});
            continue;
        }
        *error = QStringLiteral("cannot read the statement '%1'").arg(statement.left(60));
        return false;
    }
    return true;
}

std::optional<SqlType> PlantTypes::column(const QString& table, const QString& column) const
{
    const auto t = tables_.constFind(tableKey(table));
    if (t == tables_.constEnd())
        return std::nullopt;
    const auto c = t->constFind(column.toUpper());
    if (c == t->constEnd())
        return std::nullopt;
    return *c;
}

bool PlantTypes::hasTable(const QString& table) const
{
    return tables_.contains(tableKey(table));
}

const UniqueKey* PlantTypes::uniqueKey(const QString& table, const QStringList& columns) const
{
    QStringList wanted;
    for (const QString& c : columns)
        wanted.append(c.toUpper());
    // Columns must match in the same order, so ("A","B") does not match a key on ("B","A"). The
    // first match wins, and its pointer into keys_ lasts only until keys_ grows.
    for (const UniqueKey& key : keys_)
        if (key.table == tableKey(table) && key.columns == wanted)
            return &key;
    return nullptr;
}
