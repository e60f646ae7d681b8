/*
 * Checks how the roll rules turn field text into values: decimal text is normalised so equal
 * lengths compare as equal text, a count must fit in sixteen bits, only certain inspection codes
 * are exempt, and trailing blanks are cut. Bad input throws StationError rather than yielding a
 * value.
 */
#include "rules/RollValues.h"
#include "base/PlantText.h"
#include "base/StationError.h"
#include "rules/RollStatements.h"

#include <gtest/gtest.h>
#include <random>

namespace
{

// Different spellings of one length must give one text. For example, "12.50" and "12.5" both give
// "12.5", "-0.0" gives "0" with no sign, and blanks around the field are ignored.
TEST(LoopLengthText, EqualLengthsWrittenDifferentlyGiveOneText)
{
    const struct {
        const char* field;
        const char* shown;
    } cases[] = {
        {"12.50", "12.5"}, {"12.5", "12.5"}, {"0.00", "0"},    {"0", "0"},        {"-0.0", "0"},
        {"14", "14"},      {"14.000", "14"}, {"3.25", "3.25"}, {" 7.10 ", "7.1"}, {"0.1", "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RollValues::generalNumberText(QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.shown))
            << c.field;
}

TEST(LoopLengthText, TheDigitsGiveTheSameTextAsTheConversionThroughADouble)
{
    // Decimals as a database writes them, some beyond what the digits alone
    // may give (more than 15 digits, exponents, tiny values, a plus sign).
    QStringList fields = {"1e3",
                          "1.5E-7",
                          "+12.5",
                          "0.0001",
                          "0.001",
                          "-0.001",
                          "000123.4",
                          ".5",
                          "12.",
                          "-.0",
                          "123456789012345",
                          "1234567890123456",
                          "0.1234567890123456",
                          "9999999999999999999.5",
                          "0.000",
                          "00",
                          "-0000.01000"};
    // A fixed seed makes the same 5000 fields every run, so a failure can be repeated.
    std::mt19937 random(20241213);
    for (int n = 0; n < 5000; ++n) {
        QString digits;
        // Up to 17 whole digits, enough to pass the 15 digits a double keeps.
        const int whole = int(random() % 18);
        for (int d = 0; d < whole; ++d)
            digits += QChar(u'0' + int(random() % 10));
        if (digits.isEmpty() || random() % 3 == 0) {
            digits += u'.';
            const int fraction = int(random() % 18);
            // Half the time each of the first four fraction digits is drawn modulo 1, so it is 0;
            // this makes tiny values such as "0.00007".
            for (int d = 0; d < fraction; ++d)
                digits += QChar(u'0' + int(random() % (d < 4 && random() % 2 ? 1 : 10)));
        }
        fields << (random() % 4 == 0 ? QStringLiteral("-") : QString()) + digits;
    }
    for (const QString& field : fields) {
        bool ok = false;
        double value = field.toDouble(&ok);
        if (!ok)
            continue;
        // Turns negative zero into zero, so that "-0.0" is expected as "0" rather than "-0".
        if (value == 0.0)
            value = 0.0;
        EXPECT_EQ(RollValues::generalNumberText(field), QString::number(value, 'g', 15))
            << field.toStdString();
    }
}

// A comma decimal, an empty field, letters, NaN and infinity each throw instead of giving a text.
TEST(LoopLengthText, NoNumberStopsRatherThanComparingAMadeUpLength)
{
    for (const char* field : {"", "abc", "12,5", "nan", "inf"})
        EXPECT_THROW(RollValues::generalNumberText(QString::fromLatin1(field)), StationError)
            << field;
}

// 32767 is the largest sixteen-bit value, so 32768 must throw, as must an empty field.
TEST(CountValue, SixteenBitRange)
{
    EXPECT_EQ(RollValues::toInt16(QStringLiteral("0")), 0);
    EXPECT_EQ(RollValues::toInt16(QStringLiteral("32767")), 32767);
    EXPECT_THROW(RollValues::toInt16(QStringLiteral("32768")), StationError);
    EXPECT_THROW(RollValues::toInt16(QString()), StationError);
}

// The match is case-sensitive and exact. Only spaces are trimmed: a tab or an inner blank makes
// the code not exempt.
TEST(InspectionExemption, OnlyTheExemptCodesBlanksAtBothEndsIgnored)
{
    for (const char* code : {"QLX04", "QLX07", "QLX08", " QLX07 ", "   QLX08"})
        EXPECT_TRUE(RollValues::isInspectionExempt(QString::fromLatin1(code))) << code;
    for (const char* code : {"", "QLX05", "qlx07", "QLX0", "QLX077", "Q LX07", "\tQLX07"})
        EXPECT_FALSE(RollValues::isInspectionExempt(QString::fromLatin1(code))) << code;
}

// Leading blanks and a trailing tab stay; a field of only spaces becomes an empty string.
TEST(TrailingBlanks, OnlyBlanksAtTheEndGo)
{
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral(" R1  ")), QStringLiteral(" R1"));
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral("R1\t")), QStringLiteral("R1\t"));
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral("   ")), QString());
}

} // namespace
