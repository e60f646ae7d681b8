/*
 * Reads the server's date-time text and files a moment under its shift and work date.
 * parseServerDateTime takes a fast path for the exact 19-character form, using plainNumber to
 * reject any non-digit. Otherwise it falls back to an anchored pattern that also accepts
 * fractional seconds and surrounding whitespace. Both paths build the time as UTC.
 * toServerDateTime wraps the parse as a Result, shiftAt maps the hour to a shift, and the two date
 * texts format the work date.
 */
#include "rules/ShiftRules.h"

#include <QRegularExpression>

namespace
{

// The value of the plain digits text[from, from + count), or -1.
int plainNumber(const QString& text, qsizetype from, qsizetype count)
{
    // Digits only, no sign or blank: " 5" gives -1, which the caller takes as "not this form".
    // Four digits cannot overflow an int.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> parseServerDateTime(const QString& text)
{
    // The form the server gives twice a second, "yyyy-MM-dd HH:mm:ss" in plain
    // digits, is read straight; every other text goes through the pattern.
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
        text[13] == u':' && text[16] == u':') {
        const int year = plainNumber(text, 0, 4);
        const int month = plainNumber(text, 5, 2);
        const int day = plainNumber(text, 8, 2);
        const int hour = plainNumber(text, 11, 2);
        const int minute = plainNumber(text, 14, 2);
        const int second = plainNumber(text, 17, 2);
        // A non-digit in any part leaves the text to the pattern below.
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0) {
            const QDate date(year, month, day);
            const QTime time(hour, minute, second, 0);
            // Digits out of range, such as month 13 or hour 24, give no result here rather than
            // falling through to the pattern.
            if (!date.isValid() || !time.isValid())
                return std::nullopt;
            return QDateTime(date, time, Qt::UTC);
        }
    }

    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Fractions beyond milliseconds (datetime2) are dropped: shifts go by the minute.
    const int ms =
        m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, u'0').left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

Result<QDateTime> toServerDateTime(const QString& text)
{
    // Every text the parse rejects, the empty one included, gives the same failure text.
    if (const auto t = parseServerDateTime(text))
        return *t;
    return Result<QDateTime>::failure(QStringLiteral("Type mismatch"));
}

WorkShift shiftAt(const QDateTime& serverTime)
{
    // Only the hour is read, so 05:59:59 is still the evening shift of the previous day, and
    // 06:00:00 is the day shift of the same day.
    const QDate day = serverTime.date();
    const int hour = serverTime.time().hour();
    if (hour < 6) // the evening shift that began at 22:00 the day before
        return {QStringLiteral("(Evening)"), day.addDays(-1)};
    if (hour < 14)
        return {QStringLiteral("(Day)"), day};
    if (hour < 22)
        return {QStringLiteral("(Night)"), day};
    return {QStringLiteral("(Evening)"), day};
}

QString workDateCaption(const QDate& workDate)
{
    return workDate.toString(QStringLiteral("yyyy / MM / dd"));
}

QString checkDateText(const QDate& workDate)
{
    return workDate.toString(QStringLiteral("yyyy/MM/dd"));
}
