/*
 * Turns field text into numbers, raising StationError with a type-mismatch or overflow number when
 * the text does not fit, and tells which codes are exempt from inspection.
 */
#include "rolls/RollValues.h"

#include "base/PlantText.h"
#include "base/StationError.h"

#include <cmath>
#include <limits>

namespace
{

constexpr int kOverflow = 6; // the platform's number for a value too large for its type

} // namespace

namespace RollValues
{

QString generalNumberText(const QString& fieldValue)
{
    bool ok = false;
    double value = fieldValue.trimmed().toDouble(&ok);
    // Text that reads as infinity or NaN counts as a mismatch too.
    if (!ok || !std::isfinite(value))
        throw StationError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    if (value == 0.0)
        value = 0.0; // -0 shows as 0
    // At most 15 significant digits, with trailing zeros dropped: 2.50 gives 2.5.
    return QString::number(value, 'g', 15);
}

qint16 toInt16(const QString& fieldValue)
{
    bool ok = false;
    const qlonglong value = fieldValue.trimmed().toLongLong(&ok);
    if (!ok)
        throw StationError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    // Example: 40000 parses, but it exceeds 32767, so it raises overflow instead of wrapping.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw StationError(kOverflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(value);
}

bool isInspectionExempt(const QString& tgCode)
{
    const QString code = trimSpaces(tgCode);
    return code == QLatin1String("QLX04") || code == QLatin1String("QLX07") ||
           code == QLatin1String("QLX08");
}

} // namespace RollValues
