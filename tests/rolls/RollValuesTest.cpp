/*
 * Checks the small value helpers: loop length text, 16-bit count parsing, inspection-exempt TG
 * codes, SQL quote doubling and trailing blank trimming.
 */
#include "rolls/RollValues.h"
#include "base/PlantText.h"
#include "base/StationError.h"
#include "db/SqlText.h"
#include "rolls/RollStatements.h"

#include <gtest/gtest.h>

namespace
{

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

TEST(LoopLengthText, NoNumberStopsRatherThanComparingAMadeUpLength)
{
    // An empty field, a comma decimal, nan and inf throw StationError.
    for (const char* field : {"", "abc", "12,5", "nan", "inf"})
        EXPECT_THROW(RollValues::generalNumberText(QString::fromLatin1(field)), StationError)
            << field;
}

TEST(CountValue, SixteenBitRange)
{
    EXPECT_EQ(RollValues::toInt16(QStringLiteral("0")), 0);
    EXPECT_EQ(RollValues::toInt16(QStringLiteral("32767")), 32767);
    // 32767 is the largest count. 32768 and an empty text throw.
    EXPECT_THROW(RollValues::toInt16(QStringLiteral("32768")), StationError);
    EXPECT_THROW(RollValues::toInt16(QString()), StationError);
}

TEST(InspectionExemption, OnlyTheExemptCodesBlanksAtBothEndsIgnored)
{
    // Only spaces at the ends are ignored. A tab, lower case, an inner blank or extra or missing
    // characters fail.
    for (const char* code : {"QLX04", "QLX07", "QLX08", " QLX07 ", "   QLX08"})
        EXPECT_TRUE(RollValues::isInspectionExempt(QString::fromLatin1(code))) << code;
    for (const char* code : {"", "QLX05", "qlx07", "QLX0", "QLX077", "Q LX07", "\tQLX07"})
        EXPECT_FALSE(RollValues::isInspectionExempt(QString::fromLatin1(code))) << code;
}

TEST(SqlQuoted, DoublesEverySingleQuoteAndNothingElse)
{
    EXPECT_EQ(sqlQuoted(QStringLiteral("A'B''C'")), QStringLiteral("A''B''''C''"));
    // Only the ASCII apostrophe is doubled. Look-alike quotes, double quotes, backticks,
    // wildcards, semicolons and comment markers pass through unchanged.
    const QString lookalikes = QStringLiteral("ʼ＇‘’\"`%_;--/*");
    EXPECT_EQ(sqlQuoted(lookalikes), lookalikes);
}

TEST(TrailingBlanks, OnlyBlanksAtTheEndGo)
{
    // Leading blanks stay, a trailing tab stays, and a text of only spaces becomes empty.
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral(" R1  ")), QStringLiteral(" R1"));
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral("R1\t")), QStringLiteral("R1\t"));
    EXPECT_EQ(trimTrailingSpaces(QStringLiteral("   ")), QString());
}

} // namespace
