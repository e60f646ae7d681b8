#pragma once

#include "base/Result.h"

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;

// What goes to a CUPS queue: the pages a painter draws, with the queue's
// settings. The one part of printing that needs Qt Print Support lives in a
// module of its own (rollcheck_queue_printer, in lib/rollcheck beside the
// programs' folder) that printSheet loads at the first sheet: linked, Print Support
// and its thousand-odd symbols were loaded and bound at every start of the
// station, which prints only when a load ends.
struct QueueJob {
    QString queue;
    int copies = 1;
    QString title;
    int resolution = 0;
    QPageLayout layout;
    std::function<bool(QPagedPaintDevice&)> paint;
};

// The module's one function: prints the job, or says why not. The module is
// built with the programs that load it (the same compiler, the same Qt), so a
// Result crosses between them as it does inside one program.
using PrintOnQueue = Result<> (*)(const QueueJob& job);
inline constexpr char kPrintOnQueueSymbol[] = "rollcheckPrintOnQueue";
