#include "rules/RollValues.h"

#include "base/PlantText.h"
#include "base/StationError.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{

constexpr int kOverflow = 6; // the platform's number for a value too large for its type

// The general number form of a plain decimal text ("-12.50", "0.075") made
// from its digits, without a double: a scan shows three loop lengths, and
// the conversion there and back cost more than the rest of their display.
// A decimal of at most 15 significant digits comes back from a double in
// the 15-digit general form with exactly those digits, so the digits alone
// give the same text. Anything else (an exponent, more digits, a value
// under 0.001 that the general form writes with an exponent) is left to
// the conversion: no text.
std::optional<QString> plainDecimalText(const QString& fieldValue)
{
    const QString text = fieldValue.trimmed();
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative)
        ++i;
    const qsizetype intStart = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < text.size() && text[i] == u'.') {
        fracStart = ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        fracEnd = i;
    }
    if (i != text.size() || intEnd == intStart)
        return std::nullopt;
    qsizetype firstInt = intStart;
    while (firstInt < intEnd && text[firstInt] == u'0')
        ++firstInt;
    qsizetype lastFrac = fracEnd;
    while (lastFrac > fracStart && text[lastFrac - 1] == u'0')
        --lastFrac;
    const qsizetype intDigits = intEnd - firstInt;
    const qsizetype fracDigits = lastFrac - fracStart;
    if (intDigits == 0 && fracDigits == 0)
        return QStringLiteral("0"); // also -0
    if (intDigits > 0) {
        if (intDigits + fracDigits > 15)
            return std::nullopt;
    } else {
        qsizetype firstSignificant = fracStart;
        while (text[firstSignificant] == u'0')
            ++firstSignificant;
        if (firstSignificant - fracStart > 3 || lastFrac - firstSignificant > 15)
            return std::nullopt;
    }
    QString shown;
    shown.reserve(intDigits + fracDigits + 3);
    if (negative)
        shown += u'-';
    if (intDigits > 0)
        shown += QStringView(text).sliced(firstInt, intDigits);
    else
        shown += u'0';
    if (fracDigits > 0) {
        shown += u'.';
        shown += QStringView(text).sliced(fracStart, fracDigits);
    }
    return shown;
}

} // namespace

namespace RollValues
{

QString generalNumberText(const QString& fieldValue)
{
    if (std::optional<QString> plain = plainDecimalText(fieldValue))
        return *plain;
    bool ok = false;
    double value = fieldValue.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw StationError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    if (value == 0.0)
        value = 0.0; // -0 shows as 0
    return QString::number(value, 'g', 15);
}

qint16 toInt16(const QString& fieldValue)
{
    bool ok = false;
    const qlonglong value = fieldValue.trimmed().toLongLong(&ok);
    if (!ok)
        throw StationError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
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
