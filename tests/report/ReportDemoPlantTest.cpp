// The paperwork on the demo plant with a few thousand checked rolls: every
// figure against SQL sums over the check table, and the load sheets of all
// trucks against the day's totals.
#include "ReportFixture.h"

#include "report/ReportQueries.h"
#include "tests/db/DbTestSupport.h"

#include <QProcess>
#include <cmath>
#include <sqlite3.h>

namespace
{

const QString kDate = QStringLiteral("2024/03/05");

// Rows of an SQL statement run straight on the file: key -> (rolls, grams, without weight).
std::map<QString, Total> sqlSums(const QString& path, const QString& sql)
{
    std::map<QString, Total> sums;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sums[QString::fromUtf8(key ? key : "")] = {
            sqlite3_column_int64(stmt, 1), std::llround(sqlite3_column_double(stmt, 2) * 1000),
            sqlite3_column_int64(stmt, 3)};
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sums;
}

std::map<QString, Total> linesByKey(const QList<TotalLine>& lines)
{
    std::map<QString, Total> byKey;
    for (const TotalLine& line : lines)
        byKey[line.key] = line.total;
    return byKey;
}

class DemoPlant : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        path = dir->filePath("plant.db");
        QProcess tool;
        tool.start(QStringLiteral(ROLLCHECK_DEMO_DB), {path, "--rolls", "5000"});
        ASSERT_TRUE(tool.waitForFinished(120000) && tool.exitCode() == 0);
        // 4,000 of the everyday rolls checked on one work date: 23 trucks,
        // 9 workers, check times round the clock; every 97th roll's
        // production row is gone afterwards and every 89th weighs nothing.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const char* sql =
            "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, "
            "INS_DATE) SELECT ROLL_NUM, '2024/03/05', CAST(1 + rowid % 23 AS TEXT), "
            "'5200' || (1 + rowid % 9), 'N', "
            "datetime('2024-03-05 06:00:00', '+' || (rowid * 21) || ' seconds') "
            "FROM MK_DAYMAKE WHERE ROLL_NUM LIKE '1%' ORDER BY ROLL_NUM LIMIT 4000;"
            "DELETE FROM MK_DAYMAKE WHERE ROLL_NUM LIKE '1%' AND CAST(ROLL_NUM AS INTEGER) % 97 = "
            "0;"
            "UPDATE MK_DAYMAKE SET WEIGHT = 0 WHERE CAST(ROLL_NUM AS INTEGER) % 89 = 0;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(openEmbedded(session, rs, path)); }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString path;
    DbSession session;
    DbRecordset rs;
};

const QString kJoin = QStringLiteral(
    "FROM MK_CHK_ROLLNUM K LEFT JOIN MK_DAYMAKE A ON A.ROLL_NUM = K.ROLL_NUM "
    "LEFT JOIN MK_DAY_ORDER B ON A.JOB_DATE = B.ORDER_DATE AND A.MACH_CODE = B.MACH_CODE "
    "AND A.ORD_SERL = B.ORD_SERL AND A.DAY_GUBUN = B.DAY_GUBUN "
    "WHERE K.CHK_DATE = '2024/03/05' ");
// The net weight the station shows: (WEIGHT - BAD_KG) + ADD_KG.
const QString kSums = QStringLiteral(", COUNT(*), TOTAL((A.WEIGHT - A.BAD_KG) + A.ADD_KG), "
                                     "COUNT(*) - COUNT((A.WEIGHT - A.BAD_KG) + A.ADD_KG) ");

} // namespace

TEST_F(DemoPlant, DayTotalsEqualSqlSumsOverTheCheckTable)
{
    auto read = ReportQueries::readDayTotals(rs, kDate);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const DayTotals& day = read.value();

    const Total all = sqlSums(path, "SELECT 'all'" + kSums + kJoin).at("all");
    EXPECT_EQ(all.rolls, 4000);
    EXPECT_GT(all.withoutWeight, 30); // the rolls whose production row is gone
    EXPECT_EQ(day.grand, all);

    EXPECT_EQ(linesByKey(day.trucks),
              sqlSums(path, "SELECT K.TRUCK_NO" + kSums + kJoin + "GROUP BY K.TRUCK_NO"));
    EXPECT_EQ(linesByKey(day.workers),
              sqlSums(path, "SELECT K.EMP_CODE" + kSums + kJoin + "GROUP BY K.EMP_CODE"));
    auto customers =
        sqlSums(path, "SELECT IFNULL(B.COM_CODE, '(none)')" + kSums + kJoin + "GROUP BY 1");
    EXPECT_EQ(linesByKey(day.customers), customers);
    // Shifts by the hour of the check time: 06-13 day, 14-21 night, else
    // evening (the checks run from 06:00 to 05:20 the next morning).
    EXPECT_EQ(linesByKey(day.shifts),
              sqlSums(path, "SELECT CASE "
                            "WHEN substr(K.INS_DATE, 12, 2) BETWEEN '06' AND '13' THEN '(Day)' "
                            "WHEN substr(K.INS_DATE, 12, 2) BETWEEN '14' AND '21' THEN '(Night)' "
                            "ELSE '(Evening)' END" +
                                kSums + kJoin + "GROUP BY 1"));
    EXPECT_EQ(day.shifts.size(), 3);
}

TEST_F(DemoPlant, LoadSheetsOfEveryTruckAddUpToTheDay)
{
    auto read = ReportQueries::readDayTotals(rs, kDate);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const DayTotals& day = read.value();
    ASSERT_EQ(day.trucks.size(), 23);

    Total sum;
    for (const TotalLine& truck : day.trucks) {
        auto load = ReportQueries::readLoadSheet(rs, kDate, truck.key);
        ASSERT_TRUE(load.ok()) << truck.key.toStdString();
        const LoadSheet& sheet = load.value();
        EXPECT_EQ(sheet.total, truck.total) << truck.key.toStdString();
        EXPECT_EQ(sheet.rolls.size(), truck.total.rolls);
        Total lots;
        for (const TotalLine& lot : sheet.perLot)
            lots.add(lot.total);
        EXPECT_EQ(lots, sheet.total);
        // In the order checked.
        for (qsizetype i = 1; i < sheet.rolls.size(); ++i)
            EXPECT_LE(sheet.rolls[i - 1].checkedAt, sheet.rolls[i].checkedAt);
        sum.add(sheet.total);
    }
    EXPECT_EQ(sum, day.grand);
}
