#pragma once

#include "base/Result.h"
#include "db/Statement.h"
#include "report/ReportModel.h"

#include <QString>

class DbRecordset;

// The statements of the paperwork and the reading of their rows. They only
// read: nothing here writes to the plant's tables. Values from the command
// line go into a statement as its values (db/Statement.h), never as SQL text.
//
// Ordinary failures (a statement the server refuses, a truck never seen)
// come back as a failed Result with the reason, to show as it is; a lost connection raises
// StationError from the query object, as everywhere.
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

// The day's rolls and kg in one pass over the check table, grouped by the
// check time's date and hour, truck, worker and customer (code and name):
// columns 0-3 year, month, day, hour of INS_DATE; 4 TRUCK_NO, 5 EMP_CODE,
// 6 COM_CODE, 7 SNAME; then COUNT(*), SUM and COUNT of the net weight
// ((WEIGHT - BAD_KG) + ADD_KG, as the station shows it; NULL when any of the
// three is). A roll is
// joined to its production row by its number, and to its customer as the
// station's detail query finds it; a roll with no production row still counts. The breakdowns are
// folded from these rows.
Statement dayTotalsQuery(const QString& checkDate);

// On the embedded engine a report reads much of the file once: the engine
// maps it into memory instead of copying its pages through a small cache.
// Nothing is written. Does nothing on SQL Server.
void prepareEmbeddedReading(DbRecordset& rs, bool embedded);
inline constexpr char kEmbeddedReadingPragma[] = "PRAGMA mmap_size = 4294967296";

// Each sheet is read in one snapshot of the plant, held only while its
// statements run (DbRecordset::BeginSnapshot).
//
// The load sheet; a truck that has never been loaded is a failure, a load
// with no rolls on the date is an empty sheet.
Result<LoadSheet> readLoadSheet(DbRecordset& rs, const QString& checkDate, const QString& truckNo,
                                const QString& workerCode = {});

Result<DayTotals> readDayTotals(DbRecordset& rs, const QString& checkDate);

} // namespace ReportQueries
