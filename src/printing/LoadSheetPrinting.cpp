/*
 * Reads one load's sheet from the plant's database on the calling thread and lays it out, stamped
 * with the time from `now_`. It then hands the sheet to the owned `SheetPrinter` and relays that
 * printer's outcome, adding the queue's name to `printed()`.
 */
#include "printing/LoadSheetPrinting.h"

#include "report/ReportQueries.h"
#include "report/ReportSheet.h"

LoadSheetPrinting::LoadSheetPrinting(PrintTarget target, DbRecordset& rs,
                                     std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), rs_(rs), now_(std::move(now)), printer_(std::move(target))
{
    // The queue is read from the printer when the signal fires, so `printed()` names the queue the
    // sheet actually went to.
    connect(&printer_, &SheetPrinter::printed, this,
            [this](const QString& what) { emit printed(what, printer_.target().queue); });
    connect(&printer_, &SheetPrinter::failed, this, &LoadSheetPrinting::failed);
}

void LoadSheetPrinting::print(const QString& checkDate, const QString& truck,
                              const QString& workerCode)
{
    const QString what =
        QStringLiteral("truck %1 on %2, worker %3").arg(truck, checkDate, workerCode);
    const Result<LoadSheet> load = ReportQueries::readLoadSheet(rs_, checkDate, truck, workerCode);
    // A failed read is reported from within `print()` itself, and nothing is handed to the print
    // thread.
    if (!load.ok()) {
        emit failed(what, load.error());
        return;
    }
    printer_.print(loadSheetLayout(load.value(), now_()), what);
}
