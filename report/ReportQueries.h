#pragma once

#include "db/Statement.h"
#include "report/ReportModel.h"

#include <QString>
#include <variant>

class DbRecordset;

// The statements of the paperwork and the reading of their rows. They only
// read: nothing here writes to the plant's tables. Values from the command
// line go into a statement as its values (db/Statement.h), never as SQL text.
//
// Ordinary failures (a statement the server refuses, a truck never seen)
// come back as the reason; a lost connection raises StationError from the
// query object, as everywhere.
namespace ReportQueries
{

// The check rows of one truck on one work date (and of one worker when
// workerCode is given), in the order checked: check time, then roll number
// for rolls checked within the same second. Columns: ROLL_NUM, EMP_CODE, INS_DATE.
Statement loadRollsQuery(const QString& checkDate, const QString& truckNo);
Statement loadRollsQuery(const QString& checkDate, const QString& truckNo,
                         const QString& workerCode);

// How many check rows a truck has on any date: tells a truck never loaded
// from a load with no rolls on the date asked.
Statement truckKnownQuery(const QString& truckNo);

// A worker's name in TCFUSER.
Statement workerNameQuery(const QString& workerCode);

// The day's rolls and kg grouped by one thing: columns are the group's key
// (and the customer's name), then COUNT(*), SUM(WEIGHT), COUNT(WEIGHT). A
// roll is joined to its production row by the key the station looks it up
// with; a roll with no production row still counts.
Statement dayByCheckTimeQuery(const QString& checkDate); // key: INS_DATE
Statement dayByTruckQuery(const QString& checkDate);     // key: TRUCK_NO
Statement dayByWorkerQuery(const QString& checkDate);    // key: EMP_CODE
Statement dayByCustomerQuery(const QString& checkDate);  // keys: COM_CODE, SNAME

// A plain failure: what went wrong, to show as it is.
struct Failure {
    QString reason;
};

// The load sheet; a truck that has never been loaded is a failure, a load
// with no rolls on the date is an empty sheet.
std::variant<LoadSheet, Failure> readLoadSheet(DbRecordset& rs, const QString& checkDate,
                                               const QString& truckNo,
                                               const QString& workerCode = {});

std::variant<DayTotals, Failure> readDayTotals(DbRecordset& rs, const QString& checkDate);

} // namespace ReportQueries
