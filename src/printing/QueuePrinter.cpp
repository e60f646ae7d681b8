// The module rollcheck_queue_printer: a job on a CUPS queue through Qt's
// print support (printing/QueuePrinter.h).
#include "printing/QueuePrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

extern "C" Q_DECL_EXPORT void rollcheckPrintOnQueue(const QueueJob& job, QString& error)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.queue);
    if (info.isNull()) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            error =
                QStringLiteral("no print server answers with a queue (queue %1)").arg(job.queue);
        else
            error = QStringLiteral("the print server has no queue %1").arg(job.queue);
        return;
    }
    // CUPS reports a stopped queue as an error state: a job would wait there.
    if (info.state() == QPrinter::Error) {
        error = QStringLiteral("the queue %1 is stopped").arg(job.queue);
        return;
    }

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(job.resolution);
    printer.setPageLayout(job.layout);
    printer.setFullPage(false);
    printer.setDocName(job.title);
    printer.setCreator(QStringLiteral("rollcheck"));
    printer.setCopyCount(job.copies);
    if (!job.paint(printer) || printer.printerState() == QPrinter::Error)
        error = QStringLiteral("the queue %1 refused the sheet").arg(job.queue);
}
