// The roster statement and the worker's display text.
#include "workers/RosterText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

TEST(RosterText, StatementLinesAsThePlantWritesThem)
{
    const QString sql = rosterStatement(QStringLiteral("2060")).text();
    const QStringList lines = sql.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("SELECT TEAM_CODE, EMP_CODE, EMP_KNAME                   "));
    EXPECT_EQ(lines[1], QStringLiteral("FROM TCFUSER A                                          "));
    EXPECT_EQ(lines[2], QStringLiteral("WHERE USE_OX = '0' AND TEAM_CODE = '2060' "));
    EXPECT_EQ(lines[3], QStringLiteral("ORDER BY TEAM_CODE, EMP_KNAME"));
    EXPECT_FALSE(sql.endsWith(QStringLiteral("\n")));
    EXPECT_EQ(lines[0].size(), 56);
    EXPECT_EQ(lines[1].size(), 56);
}

// A team code cannot end its literal early, whatever it holds.
TEST(RosterText, TeamCodeStaysInsideItsLiteral)
{
    // Each single quote inside the team code is doubled, so the hostile code stays one literal
    // that ends just before the trailing blank and CRLF. A null QString gives the empty literal
    // ''.
    const QString sql = rosterStatement(QStringLiteral("20' OR '1'='1")).text();
    EXPECT_TRUE(sql.contains(QStringLiteral("TEAM_CODE = '20'' OR ''1''=''1' \r\n")));
    EXPECT_EQ(rosterStatement(QString()).text().split(QStringLiteral("\r\n"))[2],
              QStringLiteral("WHERE USE_OX = '0' AND TEAM_CODE = '' "));
}

// Only spaces are trimmed; tabs at either end survive, as the third case shows. The result is the
// name, a CRLF, then the code in parentheses, so two empty inputs still give "\r\n()".
TEST(RosterText, DisplayTextTrimsSpacesOnly)
{
    EXPECT_EQ(workerDisplayText(QStringLiteral("  Lan "), QStringLiteral(" 123  ")),
              QStringLiteral("Lan\r\n(123)"));
    EXPECT_EQ(workerDisplayText(QStringLiteral("Nguyễn Văn An"), QStringLiteral("E0001")),
              QStringLiteral("Nguyễn Văn An\r\n(E0001)"));
    EXPECT_EQ(workerDisplayText(QStringLiteral("\tKim "), QStringLiteral("7\t")),
              QStringLiteral("\tKim\r\n(7\t)"));
    EXPECT_EQ(workerDisplayText(QString(), QString()), QStringLiteral("\r\n()"));
}

} // namespace
