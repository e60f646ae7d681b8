// Exact kg, work dates and CSV fields.
#include "report/ReportModel.h"
#include "report/ReportSheet.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kg
{
// Readable grams in the failure reports.
void PrintTo(const Grams& grams, std::ostream* os)
{
    *os << (grams.inRange() ? std::to_string(grams.value()) : std::string("out of range"));
}
} // namespace kg

// gramsOf rounds kg text to the whole gram: "12.3456" gives 12346 and "12.3454" gives 12345. A
// floating tail such as "1301.0499999999997" settles at 1301050. The result is nullopt for text
// that is not a plain decimal, which includes an exponent or a lone dot. A trailing newline is
// still accepted.
TEST(ReportKg, GramsFromTheDatabasesDecimalTexts)
{
    // Out of range is its own Grams value, not a missing one: nullopt in the cases below means the
    // text is not a number at all.
    const kg::Grams outOfRange = kg::Grams::outOfRange();
    // At the top, ".8074" rounds down to exactly the largest qint64 while ".8075" rounds one gram
    // past it, so the result is out of range.
    const std::vector<std::pair<QString, std::optional<kg::Grams>>> cases = {
        {"25", 25000},
        {"25.30", 25300},
        {"19.3", 19300},
        {"0.0", 0},
        {"-1.5", -1500},
        {".5", 500},
        {"12.3456", 12346},
        {"12.3454", 12345},
        {"1234.5000000000002", 1234500},
        {"1301.0499999999997", 1301050},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
        {".", std::nullopt},
        {"25\n", 25000},
        // The largest weight the paperwork holds, and beyond it: out of
        // range, never a wrapped number.
        {"9223372036854775.807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775.807", -std::numeric_limits<qint64>::max()},
        {"9223372036854775.8074", std::numeric_limits<qint64>::max()},
        {"9223372036854775.8075", outOfRange},
        {"9223372036854775.808", outOfRange},
        {"9300000000000000", outOfRange},
        {"-9300000000000000", outOfRange},
        {"99999999999999999999999.5", outOfRange},
    };
    for (const auto& [text, grams] : cases)
        EXPECT_EQ(kg::gramsOf(text), grams) << text.toStdString();
}

// Grams are rounded to the hundredth of a kg: 1234567 becomes 1234.57 and 1234564 becomes 1234.56.
TEST(ReportKg, TextToTheHundredth)
{
    EXPECT_EQ(kg::text(0), "0.00");
    EXPECT_EQ(kg::text(80050), "80.05");
    EXPECT_EQ(kg::text(1234567), "1234.57");
    EXPECT_EQ(kg::text(1234564), "1234.56");
    EXPECT_EQ(kg::text(-1500), "-1.50");
    // -4 g rounds to zero and is printed without a minus sign.
    EXPECT_EQ(kg::text(-4), "0.00");
    EXPECT_EQ(kg::text(std::numeric_limits<qint64>::max()), "9223372036854775.81");
    // The minimum is one gram larger in size than the maximum, yet both round to the same .81.
    EXPECT_EQ(kg::text(std::numeric_limits<qint64>::min()), "-9223372036854775.81");
    EXPECT_EQ(kg::text(kg::Grams::outOfRange()), "(out of range)");
}

// A missing weight still counts as a roll and adds to withoutWeight, but adds no grams. Adding a
// Total adds all three fields: 25300 + 700 = 26000 g over 2 + 1 rolls.
TEST(ReportKg, TotalsCountRollsWithoutWeight)
{
    Total total;
    total.add(std::optional<qint64>(25300));
    total.add(std::nullopt);
    Total other;
    other.add(std::optional<qint64>(700));
    total.add(other);
    EXPECT_EQ(total, (Total{3, 26000, 1}));
}

// Sums stop at the edge of the range: past it they are out of range, and stay
// so whatever is added after, also a negative weight that would bring a
// wrapped sum back among plausible figures.
TEST(ReportKg, TotalsBeyondTheRangeAreOutOfRangeNeverWrapped)
{
    // Here max - 1000 + 1000 lands exactly on max, which is still in range. One more gram puts the
    // total out of range, and adding -max does not bring it back. Rolls are still counted, giving
    // 4.
    const qint64 max = std::numeric_limits<qint64>::max();
    Total total;
    total.add(kg::Grams(max - 1000));
    total.add(kg::Grams(1000));
    EXPECT_EQ(total.grams, kg::Grams(max));
    total.add(kg::Grams(1));
    EXPECT_FALSE(total.grams.inRange());
    total.add(kg::Grams(-max));
    EXPECT_FALSE(total.grams.inRange());
    EXPECT_EQ(total.rolls, 4);
    EXPECT_EQ(kg::text(total.grams), "(out of range)");

    // On the low side the range includes qint64's minimum, reached as -max - 1, and one gram below
    // it is out of range.
    Total low;
    low.add(kg::Grams(-max));
    low.add(kg::Grams(-1));
    EXPECT_EQ(low.grams, kg::Grams(std::numeric_limits<qint64>::min()));
    low.add(kg::Grams(-1));
    EXPECT_FALSE(low.grams.inRange());

    // An out-of-range total spreads to any total it is added to, while the roll counts still add:
    // 1 + 4 = 5.
    Total sum;
    sum.add(Total{1, 25300, 0});
    sum.add(total);
    EXPECT_FALSE(sum.grams.inRange());
    EXPECT_EQ(sum.rolls, 5);
    Total withOutOfRangeWeight;
    // An out-of-range weight counts as a weighed roll, not as one without weight.
    withOutOfRangeWeight.add(kg::gramsOf("9300000000000000"));
    EXPECT_EQ(withOutOfRangeWeight, (Total{1, kg::Grams::outOfRange(), 0}));
}

// Only exact YYYY/MM/DD text that names a real day is accepted: 2023/02/29 fails because 2023 is
// no leap year. Unpadded parts, dashes and any blank or line break around the date are refused.
TEST(ReportWorkDate, OnlyRealDatesWrittenYYYYMMDD)
{
    EXPECT_EQ(parseWorkDate("2024/02/29"), QDate(2024, 2, 29));
    for (const char* bad :
         {"2023/02/29", "2024/13/01", "2024-03-01", "24/03/01", "2024/3/1", "2024/03/01 ", "",
          "yesterday", "2024/00/10", "2024/02/29\n", "\n2024/02/29", "2024/02/29\r\n"})
        EXPECT_FALSE(parseWorkDate(bad)) << bad;
}

// A field is quoted when it holds a comma, a quote, a line break or a trailing blank, and inner
// quotes are doubled. Other text is left as it stands.
TEST(ReportCsv, FieldsQuotedByTheUsualRules)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"R009 ", "\"R009 \""},
        {"한세 베트남", "한세 베트남"},
    };
    for (const auto& [value, field] : cases)
        EXPECT_EQ(csvField(value), field) << value.toStdString();
}

// Each Hangul syllable takes two places, so "한세 베트남" is 5 × 2 + 1 = 11 wide.
TEST(ReportText, WideCharactersTakeTwoPlaces)
{
    EXPECT_EQ(displayWidth("HANSOL"), 6);
    EXPECT_EQ(displayWidth("한세 베트남"), 11);
    EXPECT_EQ(displayWidth("Nguyễn"), 6);
    // Decomposed: the combining marks take no place.
    EXPECT_EQ(displayWidth(QString("Nguyễn").normalized(QString::NormalizationForm_D)), 6);
}
