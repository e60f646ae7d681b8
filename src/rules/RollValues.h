#pragma once

#include <QString>
#include <QtGlobal>

// Conversions and small rules of roll checking that need no screen.
namespace RollValues
{

// A loop length as the database gives it, converted to a double and written
// in general number form: no fixed decimals, no trailing zeros (12.50 -> "12.5",
// 0.00 -> "0"), up to 15 significant digits. The merge comparison compares
// these texts, so equal lengths written differently compare equal.
// A text that is no number raises StationError (type mismatch): a roll is
// never compared on a made-up length.
QString generalNumberText(const QString& fieldValue);

// A count as the database gives it, as a 16-bit integer. Raises StationError
// (type mismatch, overflow) when it is no integer or does not fit.
qint16 toInt16(const QString& fieldValue);

// A roll not yet inspected may still be loaded when its TG weave code, blanks
// at both ends removed, is one of the codes exempt from inspection.
bool isInspectionExempt(const QString& tgCode);

} // namespace RollValues
