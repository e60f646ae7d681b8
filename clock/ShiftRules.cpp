/*
 * Turns the server's date-time text into a UTC QDateTime, and maps such a time to a work shift
 * with its work date, plus two captions of that date. parseServerDateTime gives an empty optional
 * on text it cannot read; toServerDateTime raises a StationError with TypeMismatch instead.
 */
#include "clock/ShiftRules.h"

#include "app/StationError.h"

#include <QRegularExpression>

std::optional<QDateTime> parseServerDateTime(const QString& text)
{
    // Accepts only "yyyy-MM-dd hh:mm:ss" with an optional fraction of 1 to 9 digits, after
    // surrounding blanks are trimmed.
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
    // Fields such as month 13 or hour 25 fit the pattern but make an invalid date or time, so the
    // text is refused.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toServerDateTime(const QString& text)
{
    if (const auto t = parseServerDateTime(text))
        return *t;
    throw StationError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
}

WorkShift shiftAt(const QDateTime& serverTime)
{
    const QDate day = serverTime.date();
    const int hour = serverTime.time().hour();
    // Example: 03:00 on the 10th gives "(Evening)" dated the 9th, while 22:30 on the 10th is
    // "(Evening)" dated the 10th.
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
