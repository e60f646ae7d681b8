/*
 * Turns a LoadSheet or DayTotals into a Sheet of plain string cells, renders any Sheet as padded
 * text, and writes both reports as UTF-8 CSV straight from the models. The two layout functions
 * fill cells through small formatters and through totalsTable, which appends a grand total row and
 * sets totalRows. sheetText relies on totalRows to draw a rule above the totals and to treat a
 * table holding only totals as empty. Column widths come from displayWidth, so wide characters
 * take two places. The CSV writers bypass Sheet: one row per roll, or one row per total line plus
 * a final total row.
 */
#include "report/ReportSheet.h"

#include <algorithm>

namespace
{

const QString kPrintedFormat = QStringLiteral("yyyy-MM-dd HH:mm");

QString weightText(const RollLine& roll)
{
    // A missing weight prints missing::kNoWeight on the sheet, while loadSheetCsv writes an empty
    // field for the same roll.
    return roll.weight ? kg::text(*roll.weight) : missing::kNoWeight;
}

// The check time as a sheet shows it: the calendar day and the time.
QString checkedText(const QString& checkedAt)
{
    if (checkedAt.isEmpty())
        return missing::kNoCheckTime;
    // Text of 19 or more characters keeps the 14 characters from index 5, so "YYYY-MM-DD hh:mm:ss"
    // becomes "MM-DD hh:mm:ss". Shorter text is shown whole.
    return checkedAt.size() >= 19 ? checkedAt.mid(5, 14) : checkedAt;
}

QString rollsText(const Total& total)
{
    return QString::number(total.rolls);
}

QString kgText(const Total& total)
{
    return kg::text(total.grams);
}

// "2 without weight", or nothing.
QString withoutWeightText(const Total& total)
{
    // Zero gives an empty cell rather than "0". The CSV writer still writes 0.
    return total.withoutWeight ? QString::number(total.withoutWeight) : QString();
}

QString workersText(const LoadSheet& load)
{
    QStringList parts;
    for (const WorkerName& w : load.workers)
        parts << (w.name.isEmpty() ? w.code : QStringLiteral("%1 (%2)").arg(w.name, w.code));
    return parts.isEmpty() ? missing::kNone : parts.join(QStringLiteral(", "));
}

// These are appended after the key and name columns of every totals table, and all three are
// right-aligned.
const QList<SheetColumn> kTotalColumns = {
    {QStringLiteral("Rolls"), true},
    {QStringLiteral("Net kg"), true},
    {QStringLiteral("No weight"), true},
};

QStringList totalCells(const Total& total)
{
    return {rollsText(total), kgText(total), withoutWeightText(total)};
}

// An empty nameName drops the name column from both the header and every row, so the cells stay in
// line with the columns. A non-null grand adds one "Total" row and sets totalRows to 1.
SheetTable totalsTable(const QString& caption, const QString& keyName, const QString& nameName,
                       const QList<TotalLine>& lines, const Total* grand)
{
    SheetTable table;
    table.caption = caption;
    table.columns.append({keyName, false});
    if (!nameName.isEmpty())
        table.columns.append({nameName, false});
    table.columns += kTotalColumns;
    for (const TotalLine& line : lines) {
        QStringList row{line.key};
        if (!nameName.isEmpty())
            row << line.name;
        table.rows.append(row + totalCells(line.total));
    }
    if (grand) {
        QStringList row{QStringLiteral("Total")};
        if (!nameName.isEmpty())
            row << QString();
        table.rows.append(row + totalCells(*grand));
        table.totalRows = 1;
    }
    table.emptyNote = QStringLiteral("no rolls");
    return table;
}

QString padded(const QString& text, int width, bool right)
{
    // Fill is counted in display places, not QString length. Text already wider than width is
    // returned unpadded and is never cut.
    const int fill = std::max(0, width - displayWidth(text));
    return right ? QString(fill, u' ') + text : text + QString(fill, u' ');
}

// Code points in these ranges count as two places in displayWidth; every other code point counts
// as one.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

Sheet loadSheetLayout(const LoadSheet& load, const QDateTime& printedAt)
{
    Sheet sheet;
    sheet.title = QStringLiteral("Load sheet");
    sheet.fields = {
        {QStringLiteral("Plant"), kPlantName},
        {QStringLiteral("Work date"), load.workDate},
        {QStringLiteral("Truck"), load.truck},
        {QStringLiteral("Workers"), workersText(load)},
        {QStringLiteral("Printed"), printedAt.toString(kPrintedFormat)},
    };

    SheetTable rolls;
    rolls.caption = QStringLiteral("Rolls");
    rolls.columns = {
        {QStringLiteral("No"), true},          {QStringLiteral("Roll"), false},
        {QStringLiteral("Customer"), false},   {QStringLiteral("Style"), false},
        {QStringLiteral("Fabric"), false},     {QStringLiteral("Combo"), false},
        {QStringLiteral("LOT"), false},        {QStringLiteral("Net kg"), true},
        {QStringLiteral("Checked at"), false},
    };
    int number = 0;
    for (const RollLine& roll : load.rolls) {
        // "No" is a 1-based running count in load.rolls order. Only the customer cell changes when
        // the roll has no production row; the other fields print as stored.
        rolls.rows.append({QString::number(++number), roll.roll,
                           roll.found ? roll.customer : missing::kNoProductionRow, roll.style,
                           roll.fabric, roll.combo, roll.lot, weightText(roll),
                           checkedText(roll.checkedAt)});
    }
    rolls.emptyNote = QStringLiteral("no rolls");
    sheet.tables.append(rolls);

    // Per-LOT lines with load.total as the grand row, and no name column.
    SheetTable totals = totalsTable(QStringLiteral("Totals per LOT"), QStringLiteral("LOT"), {},
                                    load.perLot, &load.total);
    totals.emptyNote = QStringLiteral("no rolls");
    sheet.tables.append(totals);
    return sheet;
}

Sheet dayTotalsLayout(const DayTotals& day, const QDateTime& printedAt)
{
    Sheet sheet;
    sheet.title = QStringLiteral("Day's totals");
    sheet.fields = {
        {QStringLiteral("Plant"), kPlantName},
        {QStringLiteral("Work date"), day.workDate},
        {QStringLiteral("Printed"), printedAt.toString(kPrintedFormat)},
    };
    // All four tables end with the same day.grand row, so each repeats the one grand total.
    sheet.tables = {
        totalsTable(QStringLiteral("Per shift"), QStringLiteral("Shift"), {}, day.shifts,
                    &day.grand),
        totalsTable(QStringLiteral("Per truck"), QStringLiteral("Truck"), {}, day.trucks,
                    &day.grand),
        totalsTable(QStringLiteral("Per customer"), QStringLiteral("Code"),
                    QStringLiteral("Customer"), day.customers, &day.grand),
        totalsTable(QStringLiteral("Per worker"), QStringLiteral("Code"), QStringLiteral("Worker"),
                    day.workers, &day.grand),
    };
    return sheet;
}

int displayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // The text goes through toUcs4, so a surrogate pair is counted once. Non-spacing and
        // enclosing marks add nothing.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

QString sheetText(const Sheet& sheet)
{
    // The '=' underline matches the title's display width, not its character count.
    QString out = sheet.title + u'\n' + QString(displayWidth(sheet.title), u'=') + u'\n';
    int fieldWidth = 0;
    for (const auto& [name, value] : sheet.fields)
        fieldWidth = std::max(fieldWidth, displayWidth(name));
    for (const auto& [name, value] : sheet.fields)
        out += padded(name + u':', fieldWidth + 3, false) + value + u'\n';

    for (const SheetTable& table : sheet.tables) {
        out += u'\n' + table.caption + u'\n';
        // With a grand row and no lines, rows.size() is 1 and equals totalRows. Such a table
        // prints only its indented emptyNote, with no header.
        if (table.rows.size() == table.totalRows) {
            out += QStringLiteral("  ") + table.emptyNote + u'\n';
            continue;
        }
        QList<int> widths;
        for (const SheetColumn& column : table.columns)
            widths.append(displayWidth(column.name));
        for (const QStringList& row : table.rows)
            for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
                widths[c] = std::max(widths[c], displayWidth(row[c]));
        const auto line = [&](const QStringList& cells) {
            QString text;
            for (qsizetype c = 0; c < widths.size(); ++c) {
                if (c)
                    text += QStringLiteral("  ");
                text += padded(cells.value(c), widths[c], table.columns[c].numeric);
            }
            // Trailing blanks are trimmed, so a left-aligned last column does not pad the line
            // end.
            while (text.endsWith(u' '))
                text.chop(1);
            return text + u'\n';
        };
        int total = 0;
        for (const int w : widths)
            total += w;
        // The rule spans the column widths plus two blanks per gap. Widths 3, 5 and 4 give 12 + 4
        // = 16 dashes.
        const QString rule = QString(total + 2 * (widths.size() - 1), u'-') + u'\n';
        QStringList names;
        for (const SheetColumn& column : table.columns)
            names << column.name;
        out += line(names) + rule;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            // A second rule separates the lines from the first total row.
            if (r == table.rows.size() - table.totalRows)
                out += rule;
            out += line(table.rows[r]);
        }
    }
    return out;
}

QString csvField(const QString& value)
{
    // A value is quoted if it has a comma, a quote or a line break, or if it starts or ends with a
    // blank. Otherwise it is written as it is.
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
                       value.contains(u'\r') || value.startsWith(u' ') || value.endsWith(u' ');
    if (!quote)
        return value;
    QString doubled = value;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

namespace
{

QByteArray csv(const QList<QStringList>& rows)
{
    QString out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& value : row)
            fields << csvField(value);
        // Every row ends in CR LF, including the last one. The whole text is encoded to UTF-8
        // once, at the end.
        out += fields.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QStringList csvTotal(const QString& section, const QString& key, const QString& name,
                     const Total& total)
{
    return {section,
            key,
            name,
            QString::number(total.rolls),
            kg::text(total.grams),
            QString::number(total.withoutWeight)};
}

} // namespace

QByteArray loadSheetCsv(const LoadSheet& load)
{
    // A code listed twice keeps the last name inserted. A roll whose worker is not listed gets an
    // empty name field.
    QHash<QString, QString> names;
    for (const WorkerName& w : load.workers)
        names.insert(w.code, w.name);
    QList<QStringList> rows = {{"work_date", "truck", "worker_code", "worker_name", "roll",
                                "customer", "style", "fabric", "combo", "lot", "net_weight_kg",
                                "checked_at"}};
    for (const RollLine& roll : load.rolls)
        rows.append({load.workDate, load.truck, roll.worker, names.value(roll.worker), roll.roll,
                     roll.customer, roll.style, roll.fabric, roll.combo, roll.lot,
                     roll.weight ? kg::text(*roll.weight) : QString(), roll.checkedAt});
    return csv(rows);
}

QByteArray dayTotalsCsv(const DayTotals& day)
{
    QList<QStringList> rows = {
        {"work_date", "section", "key", "name", "rolls", "net_kg", "rolls_without_weight"}};
    // Appends to rows by reference, prefixing each line with the work date and its section name.
    const auto section = [&](const QString& name, const QList<TotalLine>& lines) {
        for (const TotalLine& line : lines)
            rows.append(QStringList{day.workDate} +
                        csvTotal(name, line.key, line.name, line.total));
    };
    section(QStringLiteral("shift"), day.shifts);
    section(QStringLiteral("truck"), day.trucks);
    section(QStringLiteral("customer"), day.customers);
    section(QStringLiteral("worker"), day.workers);
    // The closing row has an empty key and an empty name, and always follows the four sections.
    rows.append(QStringList{day.workDate} +
                csvTotal(QStringLiteral("total"), QString(), QString(), day.grand));
    return csv(rows);
}
