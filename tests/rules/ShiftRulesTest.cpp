// The shift and work date every check is filed under, from the server's time.
#include "rules/ShiftRules.h"

#include <QLocale>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace
{

// One row of the shift table: a server time text and the shift name and two date texts it must
// give.
struct ShiftCase {
    const char* serverText;
    const char* shift;
    const char* caption;   // LBLDATE1
    const char* checkDate; // LBLDATE
};

// clang-format off
const ShiftCase kShiftTable[] = {
    {"2024-03-01 00:00:00", "(Evening)", "2024 / 02 / 29", "2024/02/29"},
    {"2024-03-01 00:30:00", "(Evening)", "2024 / 02 / 29", "2024/02/29"}, // leap year
    {"2023-03-01 00:30:00", "(Evening)", "2023 / 02 / 28", "2023/02/28"},
    {"2024-05-01 00:30:00", "(Evening)", "2024 / 04 / 30", "2024/04/30"},
    {"2025-01-01 00:30:00", "(Evening)", "2024 / 12 / 31", "2024/12/31"},
    {"2024-03-01 05:59:00", "(Evening)", "2024 / 02 / 29", "2024/02/29"},
    {"2024-03-01 05:59:59", "(Evening)", "2024 / 02 / 29", "2024/02/29"}, // seconds move nothing
    {"2024-03-01 06:00:00", "(Day)",     "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 11:59:59", "(Day)",     "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 12:30:00", "(Day)",     "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 13:59:59", "(Day)",     "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 14:00:00", "(Night)",   "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 21:59:59", "(Night)",   "2024 / 03 / 01", "2024/03/01"},
    {"2024-03-01 22:00:00", "(Evening)", "2024 / 03 / 01", "2024/03/01"},
    {"2024-12-31 23:59:59", "(Evening)", "2024 / 12 / 31", "2024/12/31"},
    {"2024-03-01 01:15:00.123", "(Evening)", "2024 / 02 / 29", "2024/02/29"}, // with milliseconds
    {"2024-03-10 02:30:00.1234567", "(Evening)", "2024 / 03 / 09", "2024/03/09"},
};
// clang-format on

// What a failing case prints: the server's time it was read at.
void PrintTo(const ShiftCase& c, std::ostream* os)
{
    *os << c.serverText;
}

class ShiftTable : public ::testing::TestWithParam<ShiftCase>
{
};

// The table covers the boundaries. 06:00 starts Day, 14:00 starts Night and 22:00 starts Evening.
// Evening hours before 06:00 are filed under the previous date, so 2024-03-01 00:30 gives
// 2024/02/29, and 2025-01-01 00:30 gives 2024/12/31.
TEST_P(ShiftTable, ShiftAndWorkDate)
{
    const ShiftCase& c = GetParam();
    const Result<QDateTime> t = toServerDateTime(QString::fromLatin1(c.serverText));
    // ASSERT stops the case before value() is read from a failed conversion.
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    const WorkShift shift = shiftAt(t.value());
    EXPECT_EQ(shift.name, QString::fromLatin1(c.shift));
    EXPECT_EQ(workDateCaption(shift.workDate), QString::fromLatin1(c.caption));
    EXPECT_EQ(checkDateText(shift.workDate), QString::fromLatin1(c.checkDate));
}

// Named by the server's time: At_20240301_055959 is 2024-03-01 05:59:59.
INSTANTIATE_TEST_SUITE_P(Boundaries, ShiftTable, ::testing::ValuesIn(kShiftTable),
                         [](const ::testing::TestParamInfo<ShiftCase>& info) {
                             // Digits are kept, a space or a point becomes an underscore, and
                             // dashes and colons are dropped. For example, "2024-03-01
                             // 01:15:00.123" gives At_20240301_011500_123.
                             std::string name = "At_";
                             for (const char* p = info.param.serverText; *p; ++p) {
                                 if (std::isdigit(static_cast<unsigned char>(*p)))
                                     name += *p;
                                 else if (*p == ' ' || *p == '.')
                                     name += '_';
                             }
                             return name;
                         });

// A station set up in Korean (오전/오후) or another language files checks under
// the same shift and date, with the same fixed separators.
TEST(ShiftRules, SameShiftsInEveryLocale)
{
    // Keeps the default locale so it can be put back at 305; otherwise later tests in the process
    // would run in German.
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::Korean, QLocale::SouthKorea),
                                  QLocale(QLocale::Vietnamese, QLocale::Vietnam),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        // Changing the default locale changes every QLocale() built afterwards, so formatting that
        // relied on it would show here.
        QLocale::setDefault(locale);
        const WorkShift afternoon =
            shiftAt(toServerDateTime(QStringLiteral("2024-03-01 14:00:00")).value());
        EXPECT_EQ(afternoon.name, QStringLiteral("(Night)")) << locale.name().toStdString();
        const WorkShift night =
            shiftAt(toServerDateTime(QStringLiteral("2024-03-01 05:00:00")).value());
        // 05:00 is still Evening, so the date rolls back across the leap day to 02/29.
        EXPECT_EQ(checkDateText(night.workDate), QStringLiteral("2024/02/29"));
        EXPECT_EQ(workDateCaption(night.workDate), QStringLiteral("2024 / 02 / 29"));
    }
    QLocale::setDefault(saved);
}

TEST(ShiftRules, TextThatIsNotADateTimeIsATypeMismatch)
{
    // Each text fails in a different way: an impossible day, hour 24, minute 60, a date or time
    // alone, day-first order, or trailing characters.
    for (const char* text : {"", " ", "not a date", "2024-02-30 10:00:00", "2024-03-01 24:00:00",
                             "2024-03-01 10:60:00", "2024-03-01", "10:00:00", "01/03/2024 10:00:00",
                             "2024-03-01 10:00:00x"}) {
        // Parsing gives an empty optional and the conversion gives the fixed "Type mismatch"
        // error, so the button test expects that same text in its message.
        EXPECT_FALSE(parseServerDateTime(QString::fromLatin1(text)).has_value()) << text;
        const Result<QDateTime> converted = toServerDateTime(QString::fromLatin1(text));
        EXPECT_FALSE(converted.ok()) << text;
        EXPECT_EQ(converted.error(), QStringLiteral("Type mismatch")) << text;
    }
}

} // namespace
