// The lines of the roll statements that carry the screen's values, as the
// plant's server reads them: each value quoted in its own place, the rest of
// the line as the plant writes it.
#include "rolls/RollStatements.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

using namespace RollStatements;

// Values with a quote, a trailing blank, a semicolon with comment dashes, and already doubled
// quotes.
TEST(RollStatementText, EveryValueStandsQuotedInItsOwnLine)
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
    } cases[] = {
        {"existence", rollExistenceQuery(roll), 11, 10, {"WHERE A.ROLL_NUM = 'r''1 ' "}},
        {"detail", rollDetailQuery(roll), 29, 28, {"WHERE A.ROLL_NUM = 'R''1' "}},
        {"duplicate", checkDuplicateQuery(roll), 2, 1, {"WHERE ROLL_NUM = 'R''1' "}},
        {"count",
         checkCountQuery(date, truck, worker),
         4,
         1,
         {"WHERE CHK_DATE = '2024/03/07'    ", "AND TRUCK_NO = 'T''; --'     ",
          "AND EMP_CODE = 'E''''0' "}},
        {"insert",
         checkInsertStatement(roll, date, truck, worker),
         8,
         3,
         {"VALUES ('r''1 ',                              ",
          "        '2024/03/07',                                    ",
          "        'T''; --',                                   ",
          "        'E''''0', 'N',                          ", "        GETDATE()) "}},
        {"delete",
         checkDeleteStatement(date, truck, worker),
         5,
         2,
         {"WHERE CHK_DATE = '2024/03/07'    ", "AND TRUCK_NO = 'T''; --'     ",
          "AND EMP_CODE = 'E''''0' "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The statement's lines are joined with CR LF.
        const QStringList lines = c.statement.text().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), c.lines);
        // The value lines run from firstValueLine to the end, each compared with its padding as
        // written.
        EXPECT_EQ(lines.mid(c.firstValueLine), c.valueLines);
    }
}

} // namespace
