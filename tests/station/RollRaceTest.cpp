// Two stations on one database file scanning the same roll at the same
// moment: exactly one records it, the other is told it is recorded.
#include "db/EmbeddedConnection.h"
#include "rules/RollMessages.h"
#include "rules/RollStatements.h"
#include "tests/station/RollFixture.h"

#include <sqlite3.h>

namespace
{

// What happens on station B's connection, in order: the statements it starts,
// and the moment the other station commits.
struct Timeline {
    QStringList events;
    std::function<int(int)> onBusy; // the busy handler's answer on its n-th call
    int busyCalls = 0;
};

int traceStatement(unsigned type, void* context, void* statement, void*)
{
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<Timeline*>(context)->events << QString::fromUtf8(sql ? sql : "").simplified();
    }
    return 0;
}

int busy(void* context, int)
{
    auto* timeline = static_cast<Timeline*>(context);
    return timeline->onBusy(timeline->busyCalls++);
}

class StationRace : public RollFixture
{
protected:
    void SetUp() override
    {
        addRoll(QStringLiteral("R1"), addFabric());
        b = newStation();
        station->openLoad(QStringLiteral("TRUCK-A"));
        b->openLoad(QStringLiteral("TRUCK-B"));
        sqlite3* handle = b->session.Connection().embedded->handle();
        ASSERT_NE(handle, nullptr);
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceStatement, &timeline);
        sqlite3_busy_handler(handle, busy, &timeline);
    }
    void TearDown() override
    {
        if (const EmbeddedConnection* embedded = b->session.Connection().embedded) {
            sqlite3* handle = embedded->handle();
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
            sqlite3_busy_handler(handle, nullptr, nullptr);
        }
    }

    // Station A inside its register: lock taken, roll tested and inserted,
    // not yet committed.
    void stationAAboutToCommit()
    {
        DbRecordset& rs = station->queryRs;
        ASSERT_TRUE(rs.BeginTrans());
        ASSERT_TRUE(rs.OpenQuery(RollStatements::checkDuplicateQuery(QStringLiteral("R1"))));
        ASSERT_EQ(rs.FieldValue(0), QStringLiteral("0"));
        ASSERT_TRUE(rs.ExecuteSql(RollStatements::checkInsertStatement(
            QStringLiteral("R1"), kDate, QStringLiteral("TRUCK-A"), kWorker)));
    }
    void stationACommits()
    {
        EXPECT_TRUE(station->queryRs.CommitTrans());
        timeline.events << QStringLiteral("A COMMITTED");
    }

    qsizetype firstDuplicateTest() const
    {
        for (qsizetype i = 0; i < timeline.events.size(); ++i)
            if (timeline.events[i].startsWith(
                    QLatin1String("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM")))
                return i;
        return -1;
    }

    void expectOneRowAndBWasToldSo()
    {
        EXPECT_EQ(column(QStringLiteral("SELECT ROLL_NUM || '|' || TRUCK_NO FROM MK_CHK_ROLLNUM")),
                  QStringList({"R1|TRUCK-A"}));
        ASSERT_EQ(b->messages.count(), 1);
        EXPECT_EQ(b->messages.last().text, RollMessages::alreadyRecorded().text);
        EXPECT_EQ(b->form.LBLROLL1()->text(), QStringLiteral("0"));
    }

    std::unique_ptr<TestStation> b;
    Timeline timeline;
};

// B's transaction cannot start while A holds the write lock; B waits, and
// its duplicate test runs only after A's commit, so it finds A's row.
TEST_F(StationRace, SecondStationWaitsForTheFirstAndFindsItsRow)
{
    stationAAboutToCommit();
    timeline.onBusy = [this](int) {
        stationACommits();
        return 1; // try again: the lock is free now
    };
    b->enterRoll(0, QStringLiteral("R1"));

    EXPECT_EQ(timeline.busyCalls, 1);
    const qsizetype committed = timeline.events.indexOf(QStringLiteral("A COMMITTED"));
    ASSERT_GE(committed, 0);
    EXPECT_GT(firstDuplicateTest(), committed)
        << timeline.events.join(QStringLiteral("\n")).toStdString();
    expectOneRowAndBWasToldSo();
}

// A check table without its unique roll number (a plant server where the
// index was never made; the pre-flight check names it): only the duplicate
// test inside B's write transaction keeps the roll recorded once. B's lookup
// ran before A's commit and found nothing; B's write waits for A's lock, and
// its test, made after A's commit, finds A's row.
TEST_F(StationRace, WithoutTheUniqueIndexTheTestInsideTheWriteStillKeepsOneRow)
{
    for (const char* sql : {
             "ALTER TABLE MK_CHK_ROLLNUM RENAME TO MK_CHK_ROLLNUM_KEYED",
             "CREATE TABLE MK_CHK_ROLLNUM (ROLL_NUM TEXT NOT NULL COLLATE RTRIM, "
             "CHK_DATE TEXT COLLATE RTRIM, TRUCK_NO TEXT COLLATE RTRIM, "
             "EMP_CODE TEXT COLLATE RTRIM, CHULHA_CHK TEXT, INS_DATE DATETIME)",
             "INSERT INTO MK_CHK_ROLLNUM SELECT * FROM MK_CHK_ROLLNUM_KEYED",
             "DROP TABLE MK_CHK_ROLLNUM_KEYED",
         })
        ASSERT_TRUE(exec(QString::fromLatin1(sql))) << sql;
    ASSERT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM pragma_index_list('MK_CHK_ROLLNUM') "
                                     "WHERE \"unique\" = 1")),
              0);

    stationAAboutToCommit();
    timeline.onBusy = [this](int) {
        stationACommits();
        return 1;
    };
    b->enterRoll(0, QStringLiteral("R1"));
    expectOneRowAndBWasToldSo();
}

// B gives up waiting for the lock, so its duplicate test runs before A has
// committed and finds nothing; its insert then meets A's row in the unique
// roll number and fails, and B is told the roll is recorded.
TEST_F(StationRace, UniqueRollNumberStopsASecondRowWhenTheTestRanEarly)
{
    stationAAboutToCommit();
    timeline.onBusy = [this](int call) {
        if (call == 0)
            return 0; // the transaction's start gives up
        stationACommits();
        return 1;
    };
    b->enterRoll(0, QStringLiteral("R1"));

    const qsizetype committed = timeline.events.indexOf(QStringLiteral("A COMMITTED"));
    ASSERT_GE(committed, 0);
    EXPECT_LT(firstDuplicateTest(), committed)
        << timeline.events.join(QStringLiteral("\n")).toStdString();
    expectOneRowAndBWasToldSo();
}

// A busy lock that never frees is no recorded roll: B warns that it could
// not write, and A's roll is the only row once A commits.
TEST_F(StationRace, LockThatStaysBusyIsAFailedWriteNotADuplicate)
{
    stationAAboutToCommit();
    timeline.onBusy = [](int) { return 0; };
    b->enterRoll(0, QStringLiteral("R1"));
    ASSERT_EQ(b->messages.count(), 1);
    EXPECT_EQ(b->messages.last().text, RollMessages::insertFailed().text);
    stationACommits();
    EXPECT_EQ(column(QStringLiteral("SELECT ROLL_NUM || '|' || TRUCK_NO FROM MK_CHK_ROLLNUM")),
              QStringList({"R1|TRUCK-A"}));

    // Scanned again (the worker chosen again and the load opened again: the
    // base roll field closed when the roll passed), it is refused as recorded.
    b->messages.clear();
    b->chooseWorker(QStringLiteral("E001"));
    b->openLoad(QStringLiteral("TRUCK-B"));
    b->enterRoll(0, QStringLiteral("R1"));
    ASSERT_EQ(b->messages.count(), 1);
    EXPECT_EQ(b->messages.last().text, RollMessages::alreadyRecorded().text);
}

// Both stations through their own handlers, one after the other.
TEST_F(StationRace, BothStationsScanTheSameRoll)
{
    station->enterRoll(0, QStringLiteral("R1"));
    b->enterRoll(0, QStringLiteral("R1"));
    EXPECT_EQ(station->messages.count(), 0);
    EXPECT_EQ(station->form.LBLROLL1()->text(), QStringLiteral("1"));
    expectOneRowAndBWasToldSo();
}

} // namespace
