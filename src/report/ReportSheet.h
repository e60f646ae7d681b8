#pragma once

#include "report/ReportModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A report laid out for paper and screen: a title, the header fields every
// page repeats, then tables. The text and PDF writers draw the same sheet.
struct SheetColumn {
    QString name;
    bool numeric = false; // right-aligned
};

struct SheetTable {
    QString caption;
    QList<SheetColumn> columns;
    QList<QStringList> rows;
    int totalRows = 0; // the last rows are totals (drawn apart, in bold)
    QString emptyNote; // what the table says when it has no rows
};

struct Sheet {
    QString title;
    QList<std::pair<QString, QString>> fields;
    QList<SheetTable> tables;
};

// The load sheet: plant, work date, truck, workers, printed time; the rolls
// in the order checked; totals and totals per LOT.
Sheet loadSheetLayout(const LoadSheet& load, const QDateTime& printedAt);

// The day's totals: per shift, truck, customer and worker, and the grand total.
Sheet dayTotalsLayout(const DayTotals& day, const QDateTime& printedAt);

// The sheet as plain UTF-8 text, columns padded to the widest cell (Hangul
// and other wide characters take two places).
QString sheetText(const Sheet& sheet);

// Places a text takes on a terminal: two for wide characters, none for
// combining marks.
int displayWidth(const QString& text);

// CSV, UTF-8, a header row, fields quoted where they need it (a comma, a
// quote, a line break, blanks at either end), quotes doubled, CR LF lines.
// The load: one row per roll. The day: one row per total line.
QByteArray loadSheetCsv(const LoadSheet& load);
QByteArray dayTotalsCsv(const DayTotals& day);

// One CSV field as written.
QString csvField(const QString& value);
