#pragma once

#include "printing/SheetPrinter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class DbRecordset;

// The load sheet at the bay's printer when a load ends: the sheet of the work
// date, truck and worker is read from the plant's database on the caller's
// thread (one snapshot, as rollcheck-report reads it), then printed off it.
// Every sheet ends in printed() or failed(), on the caller's thread; `what`
// names the load ("truck T on D, worker W").
class LoadSheetPrinting : public QObject
{
    Q_OBJECT
public:
    LoadSheetPrinting(PrintTarget target, DbRecordset& rs, std::function<QDateTime()> now,
                      QObject* parent = nullptr);

    void print(const QString& checkDate, const QString& truck, const QString& workerCode);

signals:
    void printed(const QString& what, const QString& queue);
    void failed(const QString& what, const QString& why);

private:
    DbRecordset& rs_;
    std::function<QDateTime()> now_;
    SheetPrinter printer_;
};
