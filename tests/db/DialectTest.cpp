/*
 * Checks two text helpers the embedded engine uses: sqlitedialect::toSqlite, which rewrites T-SQL
 * statements for SQLite, and the fieldtext functions, which give numbers and date-times a single
 * text form. The rewrite cases run as one parameterised test in which each case is named by its
 * name field, so a failure shows which rewrite broke. The fieldtext tests give fixed inputs and
 * compare the exact strings that come out.
 */
#include "db/FieldText.h"
#include "db/SqliteDialect.h"
#include "tests/support/QStringPrinter.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

// The name becomes the test's suffix, so it may hold only letters, digits and underscores.
struct RewriteCase {
    const char* name;
    QString tsql;
    QString sqlite;
};

// Argument-dependent lookup finds this overload, so a failing case prints as its name and both
// strings. ::PrintTo uses the QString printer from QStringPrinter.h.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.name << ": ";
    ::PrintTo(c.tsql, os);
    *os << " -> ";
    ::PrintTo(c.sqlite, os);
}

class DialectRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(DialectRewrite, ReadsAsTheEmbeddedEngineNeeds)
{
    const RewriteCase& c = GetParam();
    // The whole statement must match, so spacing, case and line breaks outside a rewritten call
    // must come through unchanged.
    EXPECT_EQ(sqlitedialect::toSqlite(c.tsql), c.sqlite);
}

// ISNULL calls in any case become IFNULL and keep their spacing. A leading SET NOCOUNT ON is
// dropped together with its line break. DATEPART with HOUR, yy or DAY becomes strftime with %H, %Y
// or %d. Literals, quoted and bracketed names, comments, postfix ISNULL, longer names, GETDATE and
// DATEPART(WEEK) stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialectRewrite,
    ::testing::Values(
        RewriteCase{"NestedIsnull", u"       , ISNULL(D.TG_CODE, ISNULL(D1.TG_CODE, ''))   "_s,
                    u"       , IFNULL(D.TG_CODE, IFNULL(D1.TG_CODE, ''))   "_s},
        RewriteCase{"LowerCaseIsnull", u"SELECT isnull (A.NOTE, '') AS NOTE"_s,
                    u"SELECT IFNULL (A.NOTE, '') AS NOTE"_s},
        // Literals, quoted names and comments are the plant's data, not calls.
        RewriteCase{"IsnullInLiterals", u"SELECT 'ISNULL(x, y)', ISNULL(a, 'it''s ISNULL(')"_s,
                    u"SELECT 'ISNULL(x, y)', IFNULL(a, 'it''s ISNULL(')"_s},
        RewriteCase{"IsnullInNamesAndComments",
                    u"SELECT \"ISNULL(\" FROM [ISNULL(] -- ISNULL(\r\n/* ISNULL( */ ISNULL(1,2)"_s,
                    u"SELECT \"ISNULL(\" FROM [ISNULL(] -- ISNULL(\r\n/* ISNULL( */ IFNULL(1,2)"_s},
        // Only the function: the postfix operator and longer names stay.
        RewriteCase{"PostfixIsnullAndLongerNames", u"SELECT A.X ISNULL, MY_ISNULL(1), ISNULLX(2)"_s,
                    u"SELECT A.X ISNULL, MY_ISNULL(1), ISNULLX(2)"_s},
        RewriteCase{"SetNocountBeforeDelete",
                    u"SET NOCOUNT ON                                \r\n"
                    u"DELETE from MK_CHK_ROLLNUM    \r\nWHERE 1 = 0 "_s,
                    u"DELETE from MK_CHK_ROLLNUM    \r\nWHERE 1 = 0 "_s},
        RewriteCase{"LowerCaseSetNocount", u"  set nocount on;\nSELECT 1"_s, u"SELECT 1"_s},
        // A literal that holds the words is left alone.
        RewriteCase{"SetNocountInLiteral", u"INSERT INTO T VALUES ('a\r\nSET NOCOUNT ON\r\nb')"_s,
                    u"INSERT INTO T VALUES ('a\r\nSET NOCOUNT ON\r\nb')"_s},
        RewriteCase{"NothingToRewrite", u" SELECT GETDATE() "_s, u" SELECT GETDATE() "_s},
        // The parts of a check time the day's totals group by.
        RewriteCase{"DatepartOfCheckTime",
                    u"SELECT DATEPART(HOUR, K.INS_DATE), datepart ( yy , X), DATEPART(DAY,Y)"_s,
                    u"SELECT strftime('%H', K.INS_DATE), strftime('%Y', X), strftime('%d',Y)"_s},
        RewriteCase{"DatepartLiteralLongerNameOtherPart",
                    u"SELECT 'DATEPART(HOUR, x)', MY_DATEPART(HOUR, x), DATEPART(WEEK, x)"_s,
                    u"SELECT 'DATEPART(HOUR, x)', MY_DATEPART(HOUR, x), DATEPART(WEEK, x)"_s}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(FieldText, NumbersAreplainDecimalText)
{
    // 30.5 - 5.2 is not exactly 25.3 in binary, yet the text reads 25.3. 100.0 loses its fraction,
    // and 1e20 is written out with no exponent.
    EXPECT_EQ(fieldtext::fromDouble(12.5), "12.5");
    EXPECT_EQ(fieldtext::fromDouble(100.0), "100");
    EXPECT_EQ(fieldtext::fromDouble(30.5 - 5.2), "25.3");
    EXPECT_EQ(fieldtext::fromDouble(-0.25), "-0.25");
    EXPECT_EQ(fieldtext::fromDouble(1e20), "100000000000000000000");
    // plainNumber turns exponent text into plain digits but keeps '25.30' as given, trailing zero
    // included.
    EXPECT_EQ(fieldtext::plainNumber("1.0e+20"), "100000000000000000000");
    EXPECT_EQ(fieldtext::plainNumber("25.30"), "25.30");
}

TEST(FieldText, IsoDateTimesAreNormalised)
{
    // Fractional seconds are dropped and missing seconds or times are filled with zeros. Slash
    // dates and empty text come back unchanged.
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01T06:00:05.250"), "2024-03-01 06:00:05");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01 06:00"), "2024-03-01 06:00:00");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024-03-01"), "2024-03-01 00:00:00");
    EXPECT_EQ(fieldtext::normalisedDateTime("2024/03/01"), "2024/03/01");
    EXPECT_EQ(fieldtext::normalisedDateTime(""), "");
}

} // namespace
