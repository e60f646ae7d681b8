#include "printing/SheetPrinter.h"

#include "print/SheetPdf.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

Result<> printSheet(const Sheet& sheet, const PrintTarget& target)
{
    if (target.queue.isEmpty())
        return Result<>::failure(QStringLiteral("no printer is set"));
    const QPrinterInfo info = QPrinterInfo::printerInfo(target.queue);
    if (info.isNull()) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return Result<>::failure(
                QStringLiteral("no print server answers with a queue (queue %1)")
                    .arg(target.queue));
        return Result<>::failure(
            QStringLiteral("the print server has no queue %1").arg(target.queue));
    }
    // CUPS reports a stopped queue as an error state: a job would wait there.
    if (info.state() == QPrinter::Error)
        return Result<>::failure(QStringLiteral("the queue %1 is stopped").arg(target.queue));

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(sheetResolution());
    printer.setPageLayout(sheetPageLayout());
    printer.setFullPage(false);
    printer.setDocName(sheet.title);
    printer.setCreator(QStringLiteral("rollcheck"));
    printer.setCopyCount(target.copies);
    if (!paintSheet(printer, sheet) || printer.printerState() == QPrinter::Error)
        return Result<>::failure(
            QStringLiteral("the queue %1 refused the sheet").arg(target.queue));
    return {};
}

SheetPrinter::SheetPrinter(PrintTarget target, QObject* parent)
    : QObject(parent), target_(std::move(target)), thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("sheet printer"));
    worker_ = new QObject;
    worker_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

SheetPrinter::~SheetPrinter()
{
    // Queued behind the sheets already asked for: each of them goes out first.
    QMetaObject::invokeMethod(
        worker_, [thread = thread_.get()] { thread->quit(); }, Qt::QueuedConnection);
    thread_->wait();
}

void SheetPrinter::print(const Sheet& sheet, const QString& what)
{
    QMetaObject::invokeMethod(
        worker_,
        [this, sheet, what, target = target_] {
            const Result<> done = printSheet(sheet, target);
            QMetaObject::invokeMethod(
                this,
                [this, done, what] {
                    if (done.ok())
                        emit printed(what);
                    else
                        emit failed(what, done.error());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
