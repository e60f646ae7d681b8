// The roster statement and the worker's display text.
#include "rules/RosterText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// The lines as the plant's server receives them: a parameter marker where
// the team code goes, bound as the team button gives it.
TEST(RosterText, StatementLinesAsThePlantWritesThem)
{
    const Statement statement = rosterStatement(QStringLiteral("2060"));
    const QString sql = statement.shape().fixedTexts().join(u'?');
    const QStringList lines = sql.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("SELECT TEAM_CODE, EMP_CODE, EMP_KNAME                   "));
    EXPECT_EQ(lines[1], QStringLiteral("FROM TCFUSER A                                          "));
    EXPECT_EQ(lines[2], QStringLiteral("WHERE USE_OX = '0' AND TEAM_CODE = ? "));
    EXPECT_EQ(lines[3], QStringLiteral("ORDER BY TEAM_CODE, EMP_KNAME"));
    EXPECT_FALSE(sql.endsWith(QStringLiteral("\n")));
    EXPECT_EQ(lines[0].size(), 56);
    EXPECT_EQ(lines[1].size(), 56);
    EXPECT_EQ(statement.values(), QStringList{QStringLiteral("2060")});
}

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
