#include "db/FieldText.h"
#include "db/SqliteDialect.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace
{

struct RewriteCase {
    const char* tsql;
    const char* sqlite;
};

class DialectRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(DialectRewrite, ReadsAsTheEmbeddedEngineNeeds)
{
    const RewriteCase c = GetParam();
    EXPECT_EQ(sqlitedialect::toSqlite(QString::fromUtf8(c.tsql)).toStdString(),
              std::string(c.sqlite));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectRewrite,
    ::testing::Values(
        RewriteCase{"       , ISNULL(D.TG_CODE, ISNULL(D1.TG_CODE, ''))   ",
                    "       , IFNULL(D.TG_CODE, IFNULL(D1.TG_CODE, ''))   "},
        RewriteCase{"SELECT isnull (A.NOTE, '') AS NOTE", "SELECT IFNULL (A.NOTE, '') AS NOTE"},
        // Literals, quoted names and comments are the plant's data, not calls.
        RewriteCase{"SELECT 'ISNULL(x, y)', ISNULL(a, 'it''s ISNULL(')",
                    "SELECT 'ISNULL(x, y)', IFNULL(a, 'it''s ISNULL(')"},
        RewriteCase{"SELECT \"ISNULL(\" FROM [ISNULL(] -- ISNULL(\r\n/* ISNULL( */ ISNULL(1,2)",
                    "SELECT \"ISNULL(\" FROM [ISNULL(] -- ISNULL(\r\n/* ISNULL( */ IFNULL(1,2)"},
        // Only the function: the postfix operator and longer names stay.
        RewriteCase{"SELECT A.X ISNULL, MY_ISNULL(1), ISNULLX(2)",
                    "SELECT A.X ISNULL, MY_ISNULL(1), ISNULLX(2)"},
        RewriteCase{"SET NOCOUNT ON                                \r\nDELETE from MK_CHK_ROLLNUM  "
                    "  \r\nWHERE 1 = 0 ",
                    "DELETE from MK_CHK_ROLLNUM    \r\nWHERE 1 = 0 "},
        RewriteCase{"  set nocount on;\nSELECT 1", "SELECT 1"},
        // A literal that holds the words is left alone.
        RewriteCase{"INSERT INTO T VALUES ('a\r\nSET NOCOUNT ON\r\nb')",
                    "INSERT INTO T VALUES ('a\r\nSET NOCOUNT ON\r\nb')"},
        RewriteCase{" SELECT GETDATE() ", " SELECT GETDATE() "},
        // The parts of a check time the day's totals group by.
        RewriteCase{"SELECT DATEPART(HOUR, K.INS_DATE), datepart ( yy , X), DATEPART(DAY,Y)",
                    "SELECT strftime('%H', K.INS_DATE), strftime('%Y', X), strftime('%d',Y)"},
        RewriteCase{"SELECT 'DATEPART(HOUR, x)', MY_DATEPART(HOUR, x), DATEPART(WEEK, x)",
                    "SELECT 'DATEPART(HOUR, x)', MY_DATEPART(HOUR, x), DATEPART(WEEK, x)"}));

TEST(FieldText, NumbersAreplainDecimalText)
{
    EXPECT_EQ(fieldtext::fromDouble(12.5), "12.5");
    EXPECT_EQ(fieldtext::fromDouble(100.0), "100");
    EXPECT_EQ(fieldtext::fromDouble(30.5 - 5.2), "25.3");
    EXPECT_EQ(fieldtext::fromDouble(-0.25), "-0.25");
    EXPECT_EQ(fieldtext::fromDouble(1e20), "100000000000000000000");
    EXPECT_EQ(fieldtext::plainNumber("1.0e+20"), "100000000000000000000");
    EXPECT_EQ(fieldtext::plainNumber("25.30"), "25.30");
}

TEST(FieldText, IsoDateTimesAreNormalised)
{
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01T06:00:05.250"), "2024-03-01 06:00:05");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01 06:00"), "2024-03-01 06:00:00");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01"), "2024-03-01 00:00:00");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024/03/01"), "2024/03/01");
    EXPECT_EQ(fieldtext::normalisedDateTime(""), "");
}

} // namespace
