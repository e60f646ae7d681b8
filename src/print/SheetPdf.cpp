/*
 * Lays out a sheet (a title, header fields and captioned tables) on A4 portrait pages and paints
 * it to a paged device, or into PDF bytes held in memory. Pager first turns the sheet into
 * per-page lists of Items (text boxes and filled rules) in device units. It repeats the title and
 * fields on every page, and repeats a caption and the column names wherever a table continues.
 * paintSheet then draws those items and adds a footer that states the page count, which is why all
 * layout is finished before any painting. Text is measured and drawn in digit and non-digit runs,
 * so measured widths match what is painted.
 */
#include "print/SheetPdf.h"

#include "faces/StationFaces.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>

namespace
{

// Device units per inch. At 300 dpi one millimetre is about 11.8 units, so kCellPad's 18 units is
// the 1.5 mm noted beside it.
constexpr int kDpi = 300;
constexpr qreal kMarginMm = 12;
constexpr qreal kCellPad = 18; // device units beside a cell's text (1.5 mm)

QFont sheetFont(qreal points, bool bold)
{
    QFont font;
    font.setFamilies(stationSansFamilies());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The station's faces give Latin digits other glyphs than their own
// characters' (the faces' 'locl' feature for Latin text), and the PDF writer
// cannot name the characters of such glyphs: a reader would copy "ST-" for
// "ST-0195". So digits are laid out as runs of their own, which take the
// glyphs of their characters; they look the same on paper.
QStringList runs(const QString& text)
{
    QStringList parts;
    // Splits the text into maximal runs that are all digits or all non-digits: "ST-0195" gives
    // "ST-" and "0195". An empty text gives no runs.
    for (qsizetype i = 0; i < text.size();) {
        const bool digits = text[i].isDigit();
        qsizetype j = i + 1;
        while (j < text.size() && text[j].isDigit() == digits)
            ++j;
        parts << text.mid(i, j - i);
        i = j;
    }
    return parts;
}

qreal advance(const QFontMetricsF& fm, const QString& text)
{
    qreal width = 0;
    // Sums the runs' widths rather than measuring the whole text, so this width matches what
    // drawLine paints run by run.
    for (const QString& part : runs(text))
        width += fm.horizontalAdvance(part);
    return width;
}

// The text cut to a width, ending in an ellipsis where it was cut.
QString elided(const QFontMetricsF& fm, const QString& text, qreal width)
{
    if (advance(fm, text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    // Chops one character at a time from the end until the text plus the ellipsis fits. If even
    // the ellipsis alone is too wide, cut ends empty and only the ellipsis is returned.
    while (!cut.isEmpty() && advance(fm, cut + ellipsis) > width)
        cut.chop(1);
    return cut + ellipsis;
}

// Draws a single line in a box, run by run.
void drawLine(QPainter& painter, const QRectF& box, int align, const QString& text)
{
    // Measures with the painter's font on the painter's device, so widths agree with those the
    // Pager computed against the same device.
    const QFontMetricsF fm(painter.font(), painter.device());
    const qreal width = advance(fm, text);
    // Only AlignRight is told apart; any other horizontal flag draws from the box's left edge.
    qreal x = align & Qt::AlignRight ? box.right() - width : box.left();
    // Bottom-aligned text sits one descent above the box's bottom. Otherwise the font's height is
    // centred in the box and the baseline lies one ascent below that centred top.
    const qreal baseline = align & Qt::AlignBottom
                               ? box.bottom() - fm.descent()
                               : box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    for (const QString& part : runs(text)) {
        painter.drawText(QPointF(x, baseline), part);
        x += fm.horizontalAdvance(part);
    }
}

// What is drawn on a page, in page coordinates.
struct Item {
    QRectF box;
    QString text;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    QFont font;
    bool rule = false; // a line along the box's bottom
};

// Widths of a table's columns: natural widths, narrowed to the page.
QList<qreal> columnWidths(const SheetTable& table, const QFont& font, const QFont& bold,
                          qreal available, QPaintDevice* device)
{
    // Each column starts at its bold name's width plus padding on both sides, then widens to its
    // widest cell. The last totalRows rows are measured in bold because they are drawn in bold.
    const QFontMetricsF fm(font, device), fb(bold, device);
    QList<qreal> widths;
    for (const SheetColumn& column : table.columns)
        widths.append(advance(fb, column.name) + 2 * kCellPad);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const bool total = r >= table.rows.size() - table.totalRows;
        for (qsizetype c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c],
                                 advance(total ? fb : fm, table.rows[r].value(c)) + 2 * kCellPad);
    }
    qreal sum = std::accumulate(widths.begin(), widths.end(), qreal(0));
    if (sum <= available)
        return widths;
    // Narrow the widest text columns first, down to a floor each.
    const qreal floor = advance(fm, QStringLiteral("MMMMMM")) + 2 * kCellPad;
    // Numeric columns are never narrowed. Each pass takes the widest text column above the floor
    // and lowers it toward the next-widest text column (or the floor), by no more than the
    // overshoot and by at least one unit. Example: text widths 900, 600 and 300 with 1500
    // available give a sum of 1800, so the 900 column drops by min(300, 300) to 600 and the loop
    // ends.
    while (sum > available) {
        qsizetype widest = -1;
        for (qsizetype c = 0; c < widths.size(); ++c)
            if (!table.columns[c].numeric && widths[c] > floor &&
                (widest < 0 || widths[c] > widths[widest]))
                widest = c;
        // When no text column is above the floor, narrowing stops and the table can stay wider
        // than the page.
        if (widest < 0)
            break;
        qreal next = floor;
        for (qsizetype c = 0; c < widths.size(); ++c)
            if (c != widest && !table.columns[c].numeric && widths[c] < widths[widest])
                next = std::max(next, widths[c]);
        const qreal cut = std::min(widths[widest] - next, sum - available);
        widths[widest] -= std::max(cut, qreal(1));
        sum -= std::max(cut, qreal(1));
    }
    return widths;
}

// Holds the running y position and the pages made so far. Each call of lay appends to the pages of
// earlier calls.
class Pager
{
public:
    Pager(const Sheet& sheet, const QRectF& page, QPaintDevice* device)
        : sheet_(sheet), page_(page), device_(device)
    {
    }

    QList<QList<Item>> lay()
    {
        const QFont body = sheetFont(8, false), bold = sheetFont(8, true),
                    caption = sheetFont(10, true);
        // A row is 1.35 times the body font's height and the caption band is 1.6 times the caption
        // font's, which leaves space between lines.
        const qreal line = QFontMetricsF(body, device_).height() * 1.35;
        const qreal captionLine = QFontMetricsF(caption, device_).height() * 1.6;
        newPage();
        for (const SheetTable& table : sheet_.tables) {
            // Columns are fitted to the full page width once per table, and every page the table
            // continues on uses these widths.
            const QList<qreal> widths = columnWidths(table, body, bold, page_.width(), device_);
            const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), qreal(0));
            const auto header = [&] {
                qreal x = page_.left();
                for (qsizetype c = 0; c < widths.size(); ++c) {
                    add({QRectF(x, y_, widths[c], line), table.columns[c].name,
                         alignOf(table.columns[c]), bold});
                    x += widths[c];
                }
                rule(y_ + line, 4, tableWidth);
                y_ += line;
            };
            // A caption, the column names and at least one row go together.
            if (y_ + captionLine + 2 * line > bottom())
                newPage();
            add({QRectF(page_.left(), y_, page_.width(), captionLine), table.caption,
                 Qt::AlignLeft | Qt::AlignBottom, caption});
            y_ += captionLine;
            // A table whose rows are all totals, or that has no rows, prints its caption and
            // emptyNote instead of a header and rows.
            if (table.rows.size() == table.totalRows) {
                add({QRectF(page_.left(), y_, page_.width(), line), table.emptyNote,
                     Qt::AlignLeft | Qt::AlignVCenter, body});
                y_ += line;
                continue;
            }
            header();
            for (qsizetype r = 0; r < table.rows.size(); ++r) {
                const bool total = r >= table.rows.size() - table.totalRows;
                // A row that would run into the footer band starts a new page. That page repeats
                // the title and fields, then the caption marked continued and the column names.
                if (y_ + line > bottom()) {
                    newPage();
                    add({QRectF(page_.left(), y_, page_.width(), captionLine),
                         table.caption + QStringLiteral(" (continued)"),
                         Qt::AlignLeft | Qt::AlignBottom, caption});
                    y_ += captionLine;
                    header();
                }
                // A rule goes above the first total row only.
                if (total && r == table.rows.size() - table.totalRows)
                    rule(y_, 4, tableWidth);
                qreal x = page_.left();
                const QFont& font = total ? bold : body;
                const QFontMetricsF fm(font, device_);
                for (qsizetype c = 0; c < widths.size(); ++c) {
                    // Cells are cut to their column's width less the padding that add takes off.
                    const QString text =
                        elided(fm, table.rows[r].value(c), widths[c] - 2 * kCellPad);
                    add({QRectF(x, y_, widths[c], line), text, alignOf(table.columns[c]), font});
                    x += widths[c];
                }
                y_ += line;
            }
        }
        return pages_;
    }

    // Two lines of the 7-point footer font. bottom() keeps rows above this band, and paintSheet
    // draws the footer inside it.
    qreal footerHeight() const { return QFontMetricsF(sheetFont(7, false), device_).height() * 2; }

private:
    static int alignOf(const SheetColumn& column)
    {
        return (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    qreal bottom() const { return page_.bottom() - footerHeight(); }

    void add(Item item)
    {
        // Left- or right-aligned boxes are inset by kCellPad on each side, which keeps text clear
        // of the column edges. Rules bypass add and keep their full box.
        if (item.align & (Qt::AlignLeft | Qt::AlignRight))
            item.box = item.box.adjusted(kCellPad, 0, -kCellPad, 0);
        pages_.last().append(item);
    }

    // A line under the header, or under a table's column names (as wide as the table).
    void rule(qreal y, qreal weight, qreal width = 0)
    {
        Item item;
        // The rule is centred on y and is weight units thick; a width of zero spans the page.
        item.box = QRectF(page_.left(), y - weight / 2, width > 0 ? width : page_.width(), weight);
        item.rule = true;
        pages_.last().append(item);
    }

    // A page starts with the sheet's title and header fields.
    void newPage()
    {
        // y_ restarts at the page top. The title line and one line per field follow, then a 6-unit
        // rule with half a line above and below it. Field names share a column as wide as the
        // widest bold name plus padding, and values are cut to the remaining width.
        pages_.append(QList<Item>());
        y_ = page_.top();
        const QFont title = sheetFont(14, true), name = sheetFont(9, true),
                    value = sheetFont(9, false);
        const qreal titleLine = QFontMetricsF(title, device_).height() * 1.3;
        pages_.last().append({QRectF(page_.left(), y_, page_.width(), titleLine), sheet_.title,
                              Qt::AlignLeft | Qt::AlignVCenter, title});
        y_ += titleLine;
        const qreal line = QFontMetricsF(value, device_).height() * 1.3;
        qreal nameWidth = 0;
        for (const auto& [n, v] : sheet_.fields)
            nameWidth = std::max(nameWidth, advance(QFontMetricsF(name, device_), n));
        nameWidth += 2 * kCellPad;
        for (const auto& [n, v] : sheet_.fields) {
            pages_.last().append({QRectF(page_.left(), y_, nameWidth, line), n,
                                  Qt::AlignLeft | Qt::AlignVCenter, name});
            const QString shown =
                elided(QFontMetricsF(value, device_), v, page_.width() - nameWidth);
            pages_.last().append(
                {QRectF(page_.left() + nameWidth, y_, page_.width() - nameWidth, line), shown,
                 Qt::AlignLeft | Qt::AlignVCenter, value});
            y_ += line;
        }
        y_ += line / 2;
        rule(y_, 6);
        y_ += line / 2;
    }

    // Held by reference, so the sheet must outlive the Pager.
    const Sheet& sheet_;
    QRectF page_;
    QPaintDevice* device_;
    QList<QList<Item>> pages_;
    qreal y_ = 0;
};

} // namespace

QPageLayout sheetPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

int sheetResolution()
{
    return kDpi;
}

bool paintSheet(QPagedPaintDevice& device, const Sheet& sheet)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Page coordinates run from the origin over the device's width and height in device units.
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    Pager pager(sheet, page, &device);
    // All pages are laid out before any painting so the footer can give the total page count.
    const QList<QList<Item>> pages = pager.lay();
    const QFont footer = sheetFont(7, false);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // A new device page is started only between pages; the first page is the one that
        // painter.begin opened.
        if (p > 0)
            device.newPage();
        for (const Item& item : pages[p]) {
            if (item.rule) {
                // Rules are drawn as filled black boxes. Text items set their own font each time,
                // because items in one page mix fonts.
                painter.fillRect(item.box, Qt::black);
                continue;
            }
            painter.setFont(item.font);
            drawLine(painter, item.box, item.align, item.text);
        }
        painter.setFont(footer);
        const QRectF foot(page.left(), page.bottom() - pager.footerHeight(), page.width(),
                          pager.footerHeight());
        // The plant name and the sheet title go at the footer's bottom left, and "Page n of m"
        // goes at its bottom right.
        drawLine(painter, foot, Qt::AlignLeft | Qt::AlignBottom,
                 kPlantName + QStringLiteral(" · ") + sheet.title);
        drawLine(painter, foot, Qt::AlignRight | Qt::AlignBottom,
                 QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size()));
    }
    return painter.end();
}

QByteArray sheetPdf(const Sheet& sheet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Setting the resolution before painting makes the writer's device units match kDpi, which the
    // padding and layout sizes assume.
    writer.setResolution(sheetResolution());
    writer.setTitle(sheet.title);
    writer.setCreator(QStringLiteral("rollcheck-report"));
    writer.setPageLayout(sheetPageLayout());
    // The writer fills bytes through the buffer, and the document is complete once paintSheet ends
    // the painter.
    paintSheet(writer, sheet);
    return bytes;
}
