#include "report/ReportModel.h"

#include <QRegularExpression>

namespace kg
{

Grams& Grams::operator+=(const Grams& other)
{
    if (outOfRange_ || other.outOfRange_ || __builtin_add_overflow(value_, other.value_, &value_))
        *this = outOfRange();
    return *this;
}

std::optional<Grams> gramsOf(const QString& decimalText)
{
    const QString text = decimalText.trimmed();
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([+-]?)(\d*)(?:\.(\d*))?)")));
    const QRegularExpressionMatch m = number.match(text);
    if (text.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    bool ok = true;
    const qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
    if (!ok)
        return Grams::outOfRange(); // more digits than a 64-bit count holds
    const QString fraction = m.captured(3);
    qint64 grams = 0;
    // The first digit beyond grams rounds half away from zero.
    const bool roundUp = fraction.size() > 3 && fraction[3] >= u'5';
    if (__builtin_mul_overflow(whole, 1000, &grams) ||
        __builtin_add_overflow(grams, fraction.leftJustified(3, u'0').left(3).toLongLong(),
                               &grams) ||
        __builtin_add_overflow(grams, roundUp ? 1 : 0, &grams))
        return Grams::outOfRange();
    return Grams(m.captured(1) == u"-" ? -grams : grams);
}

QString text(const Grams& grams)
{
    if (!grams.inRange())
        return kOutOfRange;
    // Rounded to ten grams, half away from zero; unsigned, so that the
    // largest counts round without wrapping.
    const qint64 value = grams.value();
    const bool negative = value < 0;
    const quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
    const quint64 cents = (magnitude + 5) / 10;
    return QStringLiteral("%1%2.%3")
        .arg(negative && cents ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QChar(u'0'));
}

} // namespace kg

void Total::add(const std::optional<kg::Grams>& weight)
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
