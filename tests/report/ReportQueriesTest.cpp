// The paperwork's figures read from a plant: the load sheet and the day's
// totals against the fixture's known rolls, against SQL sums over the check
// table, and the same through the ODBC path.
#include "ReportFixture.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "db/EmbeddedConnection.h"
#include "report/ReportQueries.h"
#include "report/ReportSheet.h"
#include "rules/RollStatements.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace
{

struct Expected {
    QString key;
    qint64 rolls;
    QString kg;
    qint64 withoutWeight;
};

void expectLines(const QList<TotalLine>& lines, const std::vector<Expected>& expected,
                 const char* what)
{
    ASSERT_EQ(size_t(lines.size()), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(what) + " line " + std::to_string(i));
        EXPECT_EQ(lines[qsizetype(i)].key, expected[i].key);
        EXPECT_EQ(lines[qsizetype(i)].total.rolls, expected[i].rolls);
        EXPECT_EQ(kg::text(lines[qsizetype(i)].total.grams), expected[i].kg);
        EXPECT_EQ(lines[qsizetype(i)].total.withoutWeight, expected[i].withoutWeight);
    }
}

LoadSheet loadOf(DbRecordset& rs, const QString& date, const QString& truck,
                 const QString& worker = {})
{
    const Result<LoadSheet> read = ReportQueries::readLoadSheet(rs, date, truck, worker);
    if (!read.ok())
        ADD_FAILURE() << read.error().toStdString();
    return read.value();
}

DayTotals dayOf(DbRecordset& rs, const QString& date)
{
    const Result<DayTotals> read = ReportQueries::readDayTotals(rs, date);
    if (!read.ok())
        ADD_FAILURE() << read.error().toStdString();
    return read.value();
}

} // namespace

TEST_F(ReportPlant, LoadSheetListsEveryRollInCheckOrderWithTheStationsDetails)
{
    const LoadSheet load = loadOf(rs, "2024/03/01", "12");
    QStringList order;
    for (const RollLine& roll : load.rolls)
        order << roll.roll;
    // Within one second, by roll number.
    EXPECT_EQ(order, QStringList({"R003", "R001", "R002", "R004", "R006"}));

    const RollLine& r003 = load.rolls[0];
    EXPECT_TRUE(r003.found);
    EXPECT_EQ(r003.customer, "한세 베트남");
    EXPECT_EQ(r003.style, "ST-2");
    EXPECT_EQ(r003.fabric, "Vải thun cotton");
    EXPECT_EQ(r003.combo, "배색 2");
    EXPECT_EQ(r003.lot, "L2");
    EXPECT_EQ(r003.weight, 30000);
    EXPECT_EQ(r003.worker, "52001");
    EXPECT_EQ(r003.checkedAt, "2024-03-01 06:00:00");

    // A NULL weight and a roll with no production row are shown as such and counted.
    EXPECT_TRUE(load.rolls[3].found);
    EXPECT_FALSE(load.rolls[3].weight);
    EXPECT_FALSE(load.rolls[4].found);
    EXPECT_FALSE(load.rolls[4].weight);
    EXPECT_EQ(load.total, (Total{5, 80050, 2}));
    expectLines(load.perLot,
                {{"(none)", 1, "0.00", 1}, {"L1", 2, "50.05", 0}, {"L2", 2, "30.00", 1}},
                "per LOT");

    ASSERT_EQ(load.workers.size(), 2);
    EXPECT_EQ(load.workers[0].code, "52001");
    EXPECT_EQ(load.workers[0].name, "김민준");
    EXPECT_EQ(load.workers[1].name, "Nguyễn Văn An");
}

TEST_F(ReportPlant, LoadSheetOfOneWorker)
{
    const LoadSheet load = loadOf(rs, "2024/03/01", "12", "52002");
    ASSERT_EQ(load.rolls.size(), 2);
    EXPECT_EQ(load.rolls[0].roll, "R004");
    EXPECT_EQ(load.rolls[1].roll, "R006");
    EXPECT_EQ(load.total, (Total{2, 0, 2}));
    ASSERT_EQ(load.workers.size(), 1);
    EXPECT_EQ(load.workers[0].code, "52002");
}

TEST_F(ReportPlant, AnEmptyLoadIsASheetAndAnUnknownTruckIsAFailure)
{
    // Truck 12 was loaded, on other dates: no rolls on this one is a sheet.
    const LoadSheet empty = loadOf(rs, "2024/03/05", "12");
    EXPECT_TRUE(empty.rolls.isEmpty());
    EXPECT_EQ(empty.total, Total{});
    EXPECT_TRUE(sheetText(loadSheetLayout(empty, {})).contains("no rolls"));
    // A worker who loaded nothing on the truck that day: named, no rolls.
    const LoadSheet none = loadOf(rs, "2024/03/01", "12", "99999");
    EXPECT_TRUE(none.rolls.isEmpty());
    ASSERT_EQ(none.workers.size(), 1);

    for (const QString& truck : {QStringLiteral("13"), QStringLiteral("12' OR '1'='1"),
                                 QStringLiteral("12'; DELETE FROM MK_CHK_ROLLNUM; --")}) {
        auto read = ReportQueries::readLoadSheet(rs, "2024/03/01", truck);
        ASSERT_FALSE(read.ok()) << truck.toStdString();
        EXPECT_TRUE(read.error().contains("unknown truck"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"), "9");
}

TEST_F(ReportPlant, DayTotalsPerShiftTruckCustomerAndWorker)
{
    const DayTotals day = dayOf(rs, "2024/03/01");
    EXPECT_EQ(day.grand, (Total{8, 130050, 2}));
    // The shift of a check is told by its time: 05:00 on the 1st is still the
    // evening shift of the 29th; 05:59 on the 2nd the evening shift of the 1st.
    expectLines(day.shifts,
                {{"(Evening) 2024/02/29", 1, "10.00", 0},
                 {"(Day)", 3, "80.05", 0},
                 {"(Night)", 1, "0.00", 1},
                 {"(Evening)", 2, "20.10", 1},
                 {"(no check time)", 1, "19.90", 0}},
                "shifts");
    expectLines(day.trucks, {{"7", 3, "50.00", 0}, {"12", 5, "80.05", 2}}, "trucks");
    expectLines(day.customers,
                {{"C3", 1, "0.00", 1},
                 {"C1", 3, "60.05", 0},
                 {"C2", 2, "49.90", 0},
                 {"(none)", 2, "20.10", 1}},
                "customers");
    EXPECT_EQ(day.customers[1].name, "HANSOL VINA");
    expectLines(day.workers,
                {{"52001", 3, "80.05", 0}, {"52002", 3, "20.10", 2}, {"99999", 2, "29.90", 0}},
                "workers");
    EXPECT_EQ(day.workers[1].name, "Nguyễn Văn An");
    EXPECT_EQ(day.workers[2].name, "");

    const DayTotals quiet = dayOf(rs, "2024/03/05");
    EXPECT_EQ(quiet.grand, Total{});
    EXPECT_TRUE(quiet.trucks.isEmpty());
}

// The paperwork weighs what the station showed the operator: the net weight,
// (WEIGHT - BAD_KG) + ADD_KG, roll by roll and in every total; a roll missing
// one of the three has no weight, as the station's screen shows none.
TEST_F(ReportPlant, TheSheetsWeighTheNetWeightTheStationShows)
{
    const struct {
        const char* roll;
        const char* bad; // BAD_KG, ADD_KG as SQL literals
        const char* add;
        std::optional<qint64> grams;
    } cases[] = {
        {"R001", "2", "0.5", 23800},      // 25.3 - 2 + 0.5
        {"R002", "0.75", "0", 24000},     // 24.75 - 0.75
        {"R003", "0", "1.25", 31250},     // 30 + 1.25
        {"R006", "1", "1", std::nullopt}, // no production row
        {"R004", "0", "0", std::nullopt}, // WEIGHT NULL
    };
    for (const auto& c : cases)
        exec({QStringLiteral("UPDATE MK_DAYMAKE SET BAD_KG = %1, ADD_KG = %2 WHERE ROLL_NUM = '%3'")
                  .arg(QLatin1String(c.bad), QLatin1String(c.add), QLatin1String(c.roll))});
    // And one roll of another truck whose ADD_KG is missing.
    exec({"UPDATE MK_DAYMAKE SET BAD_KG = 1, ADD_KG = NULL WHERE ROLL_NUM = 'R009'"});

    const LoadSheet load = loadOf(rs, "2024/03/01", "12");
    qint64 sum = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        const auto line = std::find_if(load.rolls.begin(), load.rolls.end(),
                                       [&](const RollLine& l) { return l.roll == c.roll; });
        ASSERT_NE(line, load.rolls.end());
        // The station's own detail query for the same roll gives the same figure.
        ASSERT_TRUE(rs.OpenQuery(RollStatements::rollDetailQuery(QLatin1String(c.roll))));
        const QString shown =
            rs.IsEOF() ? QString() : rs.FieldValue(RollStatements::kDetailNetWeightColumn);
        EXPECT_EQ(line->weight, kg::gramsOf(shown)) << shown.toStdString();
        EXPECT_EQ(line->weight ? std::optional<qint64>(line->weight->value()) : std::nullopt,
                  c.grams);
        sum += c.grams.value_or(0);
    }
    EXPECT_EQ(load.total, (Total{5, sum, 2}));
    EXPECT_TRUE(sheetText(loadSheetLayout(load, {})).contains("Net kg"));

    const DayTotals day = dayOf(rs, "2024/03/01");
    // Truck 12 as on its sheet; truck 7 has R009 without a weight (its ADD_KG
    // missing), as the station shows it.
    expectLines(day.trucks, {{"7", 3, "40.00", 1}, {"12", 5, kg::text(sum), 2}}, "trucks");
    ASSERT_TRUE(rs.OpenQuery(RollStatements::rollDetailQuery(QStringLiteral("R009"))));
    EXPECT_EQ(rs.FieldValue(RollStatements::kDetailNetWeightColumn), QString());
}

// A weight beyond what the paperwork holds (a corrupt row) is shown as out of
// range, and so is every total it enters: never a wrapped or dropped figure.
// Totals it does not enter keep their figures.
TEST_F(ReportPlant, AWeightBeyondTheRangeIsShownAsSuchInEveryTotalItEnters)
{
    exec({"UPDATE MK_DAYMAKE SET WEIGHT = 9300000000000000 WHERE ROLL_NUM = 'R001'"});
    const LoadSheet load = loadOf(rs, "2024/03/01", "12");
    ASSERT_EQ(load.rolls.size(), 5);
    EXPECT_EQ(load.rolls[1].roll, "R001");
    EXPECT_EQ(load.rolls[1].weight, kg::Grams::outOfRange());
    EXPECT_EQ(load.total, (Total{5, kg::Grams::outOfRange(), 2}));
    expectLines(load.perLot,
                {{"(none)", 1, "0.00", 1}, {"L1", 2, "(out of range)", 0}, {"L2", 2, "30.00", 1}},
                "per LOT");
    EXPECT_TRUE(sheetText(loadSheetLayout(load, {}))
                    .contains(QRegularExpression("\n +2  R001 .* \\(out of range\\)  03-01")));
    EXPECT_TRUE(loadSheetCsv(load).contains(",L1,(out of range),2024-03-01 13:59:59\r\n"));

    // The engine sums this with the other weights as a floating number.
    const DayTotals day = dayOf(rs, "2024/03/01");
    EXPECT_EQ(day.grand, (Total{8, kg::Grams::outOfRange(), 2}));
    expectLines(day.trucks, {{"7", 3, "50.00", 0}, {"12", 5, "(out of range)", 2}}, "trucks");
    EXPECT_TRUE(dayTotalsCsv(day).contains("2024/03/01,total,,,8,(out of range),2\r\n"));

    // Whole weights only: the engine's sum is exact, the grams are not.
    exec({"UPDATE MK_DAYMAKE SET WEIGHT = 20 WHERE WEIGHT IS NOT NULL AND ROLL_NUM <> 'R001'"});
    expectLines(dayOf(rs, "2024/03/01").trucks,
                {{"7", 3, "60.00", 0}, {"12", 5, "(out of range)", 2}}, "trucks, whole weights");
}

TEST_F(ReportPlant, TheOdbcPathGivesTheSameSheets)
{
    DbSession odbc;
    DbRecordset odbcRs;
    ASSERT_TRUE(succeeded(odbc.ConnectOdbc(sqliteOdbcString(path))));
    odbcRs.SetConnection(odbc.Connection());
    const QDateTime printed(QDate(2024, 3, 1), QTime(18, 0));

    for (const auto& [truck, worker] :
         {std::pair<QString, QString>{"12", ""}, {"7", ""}, {"12", "52002"}}) {
        SCOPED_TRACE(truck.toStdString() + "/" + worker.toStdString());
        const LoadSheet viaOdbc = loadOf(odbcRs, "2024/03/01", truck, worker);
        EXPECT_FALSE(viaOdbc.rolls.isEmpty());
        EXPECT_EQ(sheetText(loadSheetLayout(viaOdbc, printed)),
                  sheetText(loadSheetLayout(loadOf(rs, "2024/03/01", truck, worker), printed)));
        EXPECT_EQ(loadSheetCsv(viaOdbc), loadSheetCsv(loadOf(rs, "2024/03/01", truck, worker)));
    }
    const DayTotals viaOdbc = dayOf(odbcRs, "2024/03/01");
    EXPECT_EQ(viaOdbc.grand, (Total{8, 130050, 2}));
    EXPECT_EQ(dayTotalsCsv(viaOdbc), dayTotalsCsv(dayOf(rs, "2024/03/01")));

    // A quote in a value is doubled in the text the server reads.
    auto read = ReportQueries::readLoadSheet(odbcRs, "2024/03/01", "12' OR '1'='1");
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains("unknown truck"));
}

namespace
{

int traceStatement(unsigned type, void* context, void* statement, void*)
{
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        const QString text = QString::fromUtf8(sql ? sql : "").simplified();
        // The statements that read or hold data, not the questions about the file.
        if (!text.startsWith(QLatin1String("PRAGMA")))
            static_cast<QStringList*>(context)->append(text);
    }
    return 0;
}

} // namespace

// A sheet is read in one snapshot of the plant (the file is in WAL mode): one
// read transaction from before its first statement to right after its last,
// also when a statement fails. None is left open for the layout, the files or
// the next sheet.
TEST_F(ReportPlant, EachSheetIsReadInOneSnapshotHeldOnlyWhileItsStatementsRun)
{
    sqlite3* handle = session.Connection().embedded->handle();
    ASSERT_NE(handle, nullptr);
    QStringList statements;
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceStatement, &statements);
    const auto expectOneSnapshot = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_GE(statements.size(), 3);
        EXPECT_EQ(statements.first(), "BEGIN");
        EXPECT_EQ(statements.count("BEGIN"), 1);
        EXPECT_EQ(statements.last(), "COMMIT");
        EXPECT_EQ(statements.count("COMMIT"), 1);
        EXPECT_NE(sqlite3_get_autocommit(handle), 0) << "a transaction was left open";
        statements.clear();
    };
    loadOf(rs, "2024/03/01", "12");
    expectOneSnapshot("load sheet");
    dayOf(rs, "2024/03/01");
    expectOneSnapshot("day's totals");
    exec({"DROP TABLE TSL15"});
    EXPECT_FALSE(ReportQueries::readDayTotals(rs, "2024/03/01").ok());
    expectOneSnapshot("a failed statement");
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
}

TEST_F(ReportPlant, AFailedStatementIsAReason)
{
    exec({"DROP TABLE TSL15"});
    auto day = ReportQueries::readDayTotals(rs, "2024/03/01");
    ASSERT_FALSE(day.ok());
    EXPECT_TRUE(day.error().contains("day's totals"));
}
