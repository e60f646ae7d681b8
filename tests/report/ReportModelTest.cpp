// Exact kg, work dates and CSV fields.
#include "report/ReportModel.h"
#include "report/ReportSheet.h"

#include <gtest/gtest.h>

TEST(ReportKg, GramsFromTheDatabasesDecimalTexts)
{
    const std::vector<std::pair<QString, std::optional<qint64>>> cases = {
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
    };
    for (const auto& [text, grams] : cases)
        EXPECT_EQ(kg::gramsOf(text), grams) << text.toStdString();
}

TEST(ReportKg, TextToTheHundredth)
{
    EXPECT_EQ(kg::text(0), "0.00");
    EXPECT_EQ(kg::text(80050), "80.05");
    EXPECT_EQ(kg::text(1234567), "1234.57");
    EXPECT_EQ(kg::text(1234564), "1234.56");
    EXPECT_EQ(kg::text(-1500), "-1.50");
    EXPECT_EQ(kg::text(-4), "0.00");
}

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

TEST(ReportWorkDate, OnlyRealDatesWrittenYYYYMMDD)
{
    EXPECT_EQ(parseWorkDate("2024/02/29"), QDate(2024, 2, 29));
    for (const char* bad :
         {"2023/02/29", "2024/13/01", "2024-03-01", "24/03/01", "2024/3/1", "2024/03/01 ", "",
          "yesterday", "2024/00/10", "2024/02/29\n", "\n2024/02/29", "2024/02/29\r\n"})
        EXPECT_FALSE(parseWorkDate(bad)) << bad;
}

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

TEST(ReportText, WideCharactersTakeTwoPlaces)
{
    EXPECT_EQ(displayWidth("HANSOL"), 6);
    EXPECT_EQ(displayWidth("한세 베트남"), 11);
    EXPECT_EQ(displayWidth("Nguyễn"), 6);
    // Decomposed: the combining marks take no place.
    EXPECT_EQ(displayWidth(QString("Nguyễn").normalized(QString::NormalizationForm_D)), 6);
}
