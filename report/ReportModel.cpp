/*
 * Converts weights between decimal text and whole grams, adds rolls and their weights into totals,
 * and reads work dates written as year/month/day. Weights stay as integer grams while they are
 * summed, so totals are exact and rounding happens only when text shows them.
 */
#include "report/ReportModel.h"

#include <QRegularExpression>

namespace kg
{

// Example: " -1.2345" is trimmed and split into sign -, whole 1 and fraction 2345. The first three
// fraction digits give 1234 grams, the fourth digit (5) rounds that up to 1235, and -1235 is
// returned. Empty text, "." or a lone sign give nothing.
std::optional<qint64> gramsOf(const QString& decimalText)
{
    const QString text = decimalText.trimmed();
    static const QRegularExpression number(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    const QRegularExpressionMatch m = number.match(text);
    if (text.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    bool ok = true;
    const qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QString fraction = m.captured(3);
    qint64 grams = whole * 1000 + fraction.leftJustified(3, u'0').left(3).toLongLong();
    // The first digit beyond grams rounds half away from zero.
    if (fraction.size() > 3 && fraction[3] >= u'5')
        ++grams;
    return m.captured(1) == u"-" ? -grams : grams;
}

QString text(qint64 grams)
{
    // Rounded to ten grams, half away from zero.
    const bool negative = grams < 0;
    // Example: 12345 grams gives (12345+5)/10 = 1235, shown as 12.35; -4 gives 0, shown without a
    // sign.
    const qint64 cents = ((negative ? -grams : grams) + 5) / 10;
    return QStringLiteral("%1%2.%3")
        .arg(negative && cents ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QChar(u'0'));
}

} // namespace kg

void Total::add(const std::optional<qint64>& weight)
{
    ++rolls;
    if (weight)
        grams += *weight;
    else
        ++withoutWeight;
}

void Total::add(const Total& other)
{
    rolls += other.rolls;
    grams += other.grams;
    withoutWeight += other.withoutWeight;
}

std::optional<QDate> parseWorkDate(const QString& text)
{
    // Anchored at the text's very end: "$" alone would also take a text
    // that ends in a newline.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((\d{4})/(\d{2})/(\d{2}))")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}
