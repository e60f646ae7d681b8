// The module rollcheck_queue_printer: a job on a CUPS queue through Qt's
// print support (printing/QueuePrinter.h).
#include "printing/QueuePrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

extern "C" Q_DECL_EXPORT Result<> rollcheckPrintOnQueue(const QueueJob& job)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.queue);
    if (info.isNull()) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return Result<>::failure(
                QStringLiteral("no print server answers with a queue (queue %1)").arg(job.queue));
        return Result<>::failure(QStringLiteral("the print server has no queue %1").arg(job.queue));
    }
    // CUPS reports a stopped queue as an error state: a job would wait there.
    if (info.state() == QPrinter::Error)
        return Result<>::failure(QStringLiteral("the queue %1 is stopped").arg(job.queue));

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(job.resolution);
    printer.setPageLayout(job.layout);
    printer.setFullPage(false);
    printer.setDocName(job.title);
    printer.setCreator(QStringLiteral("rollcheck"));
    printer.setCopyCount(job.copies);
    if (!job.paint(printer) || printer.printerState() == QPrinter::Error)
        return Result<>::failure(QStringLiteral("the queue %1 refused the sheet").arg(job.queue));
    return {};
}
