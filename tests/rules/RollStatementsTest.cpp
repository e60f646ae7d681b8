// The lines of the roll statements that carry the screen's values, as the
// plant's server receives them: a parameter marker in each value's place, the
// rest of the line as the plant writes it, and the values bound to them as
// the screen gives them (a roll number looked up in capitals without its
// trailing blanks, recorded as it stands in the field).
#include "rules/RollStatements.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

using namespace RollStatements;

TEST(RollStatementText, EveryValueHasItsOwnPlaceInItsOwnLine)
{
    const QString roll = QStringLiteral("r'1 ");
    const QString date = QStringLiteral("2024/03/07");
    const QString truck = QStringLiteral("T'; --");
    const QString worker = QStringLiteral("E''0");
    const struct {
        const char* what;
        Statement statement;
        int lines;
        int firstValueLine;
        QStringList valueLines;
        QStringList values;
    } cases[] = {
        {"existence", rollExistenceQuery(roll), 11, 10, {"WHERE A.ROLL_NUM = ? "}, {"r'1 "}},
        {"detail", rollDetailQuery(roll), 29, 28, {"WHERE A.ROLL_NUM = ? "}, {"R'1"}},
        {"duplicate", checkDuplicateQuery(roll), 2, 1, {"WHERE ROLL_NUM = ? "}, {"R'1"}},
        {"count",
         checkCountQuery(date, truck, worker),
         4,
         1,
         {"WHERE CHK_DATE = ?    ", "AND TRUCK_NO = ?     ", "AND EMP_CODE = ? "},
         {date, truck, worker}},
        {"insert",
         checkInsertStatement(roll, date, truck, worker),
         8,
         3,
         {"VALUES (?,                              ",
          "        ?,                                    ",
          "        ?,                                   ",
          "        ?, 'N',                          ", "        GETDATE()) "},
         {roll, date, truck, worker}},
        {"delete",
         checkDeleteStatement(date, truck, worker),
         5,
         2,
         {"WHERE CHK_DATE = ?    ", "AND TRUCK_NO = ?     ", "AND EMP_CODE = ? "},
         {date, truck, worker}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines =
            c.statement.shape().fixedTexts().join(u'?').split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.mid(c.firstValueLine), c.valueLines);
        EXPECT_EQ(c.statement.values(), c.values);
    }
}

} // namespace
