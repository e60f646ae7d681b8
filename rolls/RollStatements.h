#pragma once

#include <QString>

// The statement texts of roll checking, line for line as the plant's database
// expects them: fixed lines padded with blanks, each followed by CR LF except
// the last. Values from the screen enter only through sqlQuoted.
namespace RollStatements
{


// Does the roll exist in MK_DAYMAKE? The roll field's text goes in unchanged.
QString rollExistenceQuery(const QString& rollField);

// The roll's detail row (customer, style, fabric, combination, lot, weights,
// yarn type, weave codes, status, loop lengths). The roll number goes in
// without trailing blanks and upper-cased.
QString rollDetailQuery(const QString& rollField);

// Count of check rows of one work date, truck and worker.
QString checkCountQuery(const QString& checkDate, const QString& truckNo,
                        const QString& workerCode);

// Count of check rows of a roll number (without trailing blanks, upper-cased),
// whatever the date, truck or worker.
QString checkDuplicateQuery(const QString& rollField);

// The check row of an accepted roll; the roll field's text goes in unchanged.
QString checkInsertStatement(const QString& rollField, const QString& checkDate,
                             const QString& truckNo, const QString& workerCode);

// Deletes every check row of one work date, truck and worker.
QString checkDeleteStatement(const QString& checkDate, const QString& truckNo,
                             const QString& workerCode);

} // namespace RollStatements
