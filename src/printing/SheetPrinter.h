#pragma once

#include "base/Result.h"
#include "report/ReportSheet.h"

#include <QObject>
#include <QString>
#include <memory>

class QThread;

// Where a sheet is printed: a CUPS queue and how many copies.
struct PrintTarget {
    QString queue;
    int copies = 1;
};

// Prints the sheet on the queue, the same pages as its PDF, through Qt's
// print support on CUPS. The reason when it cannot go out: no print server
// answers, it has no such queue (Qt would print on the default queue
// instead), or the queue is stopped (the sheet would wait in it unseen).
// Blocks while CUPS takes the job; needs a QGuiApplication.
Result<> printSheet(const Sheet& sheet, const PrintTarget& target);

// Prints sheets one after another on a thread of its own, so the caller
// (the station's event loop) never waits on the print server. Each sheet
// ends in printed() or failed(), delivered on the caller's thread.
class SheetPrinter : public QObject
{
    Q_OBJECT
public:
    explicit SheetPrinter(PrintTarget target, QObject* parent = nullptr);
    // Every sheet already asked for goes out before the thread ends.
    ~SheetPrinter() override;

    const PrintTarget& target() const { return target_; }
    // Returns at once; `what` names the sheet in the signals.
    void print(const Sheet& sheet, const QString& what);

signals:
    void printed(const QString& what);
    void failed(const QString& what, const QString& why);

private:
    PrintTarget target_;
    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr; // lives on thread_, deleted when it ends
};
