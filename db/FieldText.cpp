/*
 * Turns database values into the text callers read. Numbers become plain decimal text without an
 * exponent, date-times become "yyyy-MM-dd HH:mm:ss", and any QVariant is handled by its type.
 * fromVariant classes a value and passes doubles to fromDouble. plainNumber sends driver texts
 * that carry an exponent through the same path. normalisedDateTime reshapes ISO-like texts and
 * leaves other texts as they are.
 */
#include "db/FieldText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace fieldtext
{

QString fromDouble(double value)
{
    // Infinity and NaN have no fixed form, so they keep Qt's own text.
    if (!std::isfinite(value))
        return QString::number(value);
    // Fifteen significant digits keep 0.1 as "0.1" rather than its longer binary expansion; 1e20
    // comes out as "1e+20" and goes on to the fixed form below, which gives
    // "100000000000000000000".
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
    // A tiny negative such as -1e-20 rounds at 15 decimals to "-0.000000000000000", which chops to
    // "-0" and is shown as "0".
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
    // A text that does not parse as a number comes back as it was given.
    return ok ? fromDouble(value) : text;
}

QString normalisedDateTime(const QString& text)
{
    // Accepts a date alone, or a date with hours and minutes, optional seconds and an optional
    // fraction, joined by T or a space; any other text is returned unchanged.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return text;
    // Missing seconds become ":00" and a missing time becomes "00:00:00", so "T08:15" ends as "
    // 08:15:00"; a fraction is always dropped.
    const QString time =
        m.capturedLength(2)
            ? m.captured(2) + u':' + (m.capturedLength(3) ? m.captured(3) : QStringLiteral("00"))
            : QStringLiteral("00:00:00");
    return m.captured(1) + u' ' + time;
}

QString fromVariant(const QVariant& value)
{
    // An invalid or NULL variant gives the empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QString::fromLatin1(DateTimeFormat));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace fieldtext
