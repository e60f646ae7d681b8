/*
 * Writes numbers as plain decimal text without exponents and ISO-style date-times as date, space
 * and time with seconds; plainNumber reparses exponent text through fromDouble, and text that does
 * not match is returned unchanged.
 */
#include "db/FieldText.h"

#include <QRegularExpression>
#include <cmath>

namespace fieldtext
{

QString fromDouble(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'e') && !text.contains(u'E'))
        return text;
    // Rare sizes only: fixed notation with the digits that carry meaning.
    text = QString::number(value, 'f', 15);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -1e-20 trims to "-0", shown as "0".
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QString plainNumber(const QString& text)
{
    if (!text.contains(u'e') && !text.contains(u'E'))
        return text;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? fromDouble(value) : text;
}

QString normalisedDateTime(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return text;
    // A time without seconds gets ":00", a date alone gets midnight, and any fraction of a second
    // is dropped.
    const QString time =
        m.capturedLength(2)
            ? m.captured(2) + u':' + (m.capturedLength(3) ? m.captured(3) : QStringLiteral("00"))
            : QStringLiteral("00:00:00");
    return m.captured(1) + u' ' + time;
}

} // namespace fieldtext
