/*
 * Sends sheets to a CUPS queue through a print module that is loaded at run time. `printSheet`
 * looks up the module's entry point once and passes it a `QueueJob` whose painter draws the sheet.
 * `SheetPrinter` runs `printSheet` on a worker object moved to its own thread, so queued sheets
 * are printed one after another in the order asked. Each result is posted back to the
 * `SheetPrinter`'s own thread, where it becomes `printed()` or `failed()`.
 */
#include "printing/SheetPrinter.h"

#include "print/SheetPdf.h"
#include "printing/QueuePrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThread>

namespace
{

// The print support module, loaded once, at the first sheet, from the
// programs' private folder beside their own (build/lib/rollcheck beside
// build/bin, PREFIX/lib/rollcheck beside PREFIX/bin), or why it cannot be.
Result<PrintOnQueue> printOnQueue()
{
    // A function-local static: the lambda runs once, guarded against concurrent first calls. A
    // failure is kept as well, so a module that cannot be loaded is never tried again.
    static const Result<PrintOnQueue> print = [] {
        QLibrary module(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("../lib/rollcheck/rollcheck_queue_printer")));
        const auto found = reinterpret_cast<PrintOnQueue>(module.resolve(kPrintOnQueueSymbol));
        if (!found)
            return Result<PrintOnQueue>::failure(module.errorString());
        return Result<PrintOnQueue>(found); // the module stays loaded
    }();
    return print;
}

} // namespace

Result<> printSheet(const Sheet& sheet, const PrintTarget& target)
{
    // Checked before the module is touched, so a station with no printer set never loads print
    // support.
    if (target.queue.isEmpty())
        return Result<>::failure(QStringLiteral("no printer is set"));
    const Result<PrintOnQueue> print = printOnQueue();
    if (!print)
        return Result<>::failure(
            QStringLiteral("the print support cannot be loaded: %1").arg(print.error()));
    // The painter holds `sheet` by reference; the module call paints before it returns, so the
    // reference is used while `sheet` still exists.
    return print.value()(
        {target.queue, target.copies, sheet.title, sheetResolution(), sheetPageLayout(),
         [&sheet](QPagedPaintDevice& device) { return paintSheet(device, sheet); }});
}

SheetPrinter::SheetPrinter(PrintTarget target, QObject* parent)
    : QObject(parent), target_(std::move(target)), thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("sheet printer"));
    // `worker_` has no parent, since an object with a parent cannot be moved to another thread;
    // the `deleteLater` on `finished` disposes of it once the thread's loop ends.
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
    // Blocks the destroying thread until every pending job has gone to CUPS, however long the
    // print server takes.
    thread_->wait();
}

void SheetPrinter::print(const Sheet& sheet, const QString& what)
{
    // The sheet, its name and a copy of the target are captured by value, so the caller may change
    // or drop its own copies as soon as this returns.
    QMetaObject::invokeMethod(
        worker_,
        [this, sheet, what, target = target_] {
            const Result<> done = printSheet(sheet, target);
            // Queued to `this`, so the signals are emitted on the thread the `SheetPrinter` lives
            // on, not on the print thread.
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
