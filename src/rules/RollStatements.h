#pragma once

#include "db/Statement.h"

#include <QString>

// The statements of roll checking, line for line as the plant's database
// expects them: fixed lines padded with blanks, each followed by CR LF except
// the last. Values from the screen go into a statement as its values, never
// into its fixed text (db/Statement.h).
namespace RollStatements
{

// Does the roll exist in MK_DAYMAKE? The roll field's text goes in unchanged.
Statement rollExistenceQuery(const QString& rollField);

// The roll's detail row (customer, style, fabric, combination, lot, weights,
// yarn type, weave codes, status, loop lengths). The roll number goes in
// without trailing blanks and upper-cased.
Statement rollDetailQuery(const QString& rollField);
// Its column REAL_KG: the net weight, (WEIGHT - BAD_KG) + ADD_KG, that the
// screen shows beside "중량 (Kg) :" and the paperwork lists and sums.
inline constexpr int kDetailNetWeightColumn = 7;

// Count of check rows of one work date, truck and worker.
Statement checkCountQuery(const QString& checkDate, const QString& truckNo,
                          const QString& workerCode);

// Count of check rows of a roll number (without trailing blanks, upper-cased),
// whatever the date, truck or worker.
Statement checkDuplicateQuery(const QString& rollField);

// The check row of an accepted roll; the roll field's text goes in unchanged.
Statement checkInsertStatement(const QString& rollField, const QString& checkDate,
                               const QString& truckNo, const QString& workerCode);

// Deletes every check row of one work date, truck and worker.
Statement checkDeleteStatement(const QString& checkDate, const QString& truckNo,
                               const QString& workerCode);

} // namespace RollStatements
