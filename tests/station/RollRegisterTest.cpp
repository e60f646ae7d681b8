// The check register on the real form: the count of a load, the end of a
// load with OK or Cancel, the panel reset of a work-team change, and the
// register's failures.
#include "db/EmbeddedConnection.h"
#include "rules/RollMessages.h"
#include "tests/app/CapturedLog.h"
#include "tests/station/RollFixture.h"

#include <sqlite3.h>

namespace
{

int refuseTheCommit(void*)
{
    return 1;
}

// Turns every COMMIT on a station's connection into a failure that leaves the
// database as it was, as a COMMIT that meets a reader's lock past the wait
// fails: nothing of the transaction is written, and the connection goes on.
void refuseCommits(TestStation& station, bool refused)
{
    sqlite3* handle = station.session.Connection().embedded->handle();
    ASSERT_NE(handle, nullptr);
    sqlite3_commit_hook(handle, refused ? refuseTheCommit : nullptr, nullptr);
}

// A station's counts of check rows that fail from a moment on, as a count
// the server cannot answer fails: COUNT(*) on the station's connection is
// replaced by one that counts as before until failing is set, and
// fail_counts_from_now(), for a trigger, sets it.
struct CountFailure {
    bool failing = false;
};

void countStep(sqlite3_context* context, int, sqlite3_value**)
{
    if (auto* rows = static_cast<sqlite3_int64*>(
            sqlite3_aggregate_context(context, int(sizeof(sqlite3_int64)))))
        ++*rows;
}

void countFinal(sqlite3_context* context)
{
    if (static_cast<CountFailure*>(sqlite3_user_data(context))->failing) {
        sqlite3_result_error(context, "the count cannot be read", -1);
        return;
    }
    const auto* rows = static_cast<sqlite3_int64*>(sqlite3_aggregate_context(context, 0));
    sqlite3_result_int64(context, rows ? *rows : 0);
}

void failCountsFromNow(sqlite3_context* context, int, sqlite3_value**)
{
    static_cast<CountFailure*>(sqlite3_user_data(context))->failing = true;
    sqlite3_result_null(context);
}

void failingCounts(TestStation& station, CountFailure& failure)
{
    ASSERT_NE(station.session.Connection().embedded, nullptr);
    sqlite3* handle = station.session.Connection().embedded->handle();
    ASSERT_EQ(sqlite3_create_function(handle, "count", 0, SQLITE_UTF8, &failure, nullptr, countStep,
                                      countFinal),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_create_function(handle, "fail_counts_from_now", 0, SQLITE_UTF8, &failure,
                                      failCountsFromNow, nullptr, nullptr),
              SQLITE_OK);
}

class RollRegister : public RollFixture
{
protected:
    QStringList rollsOf(const QString& where = QStringLiteral("1 = 1"))
    {
        return column(
            QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM WHERE %1 ORDER BY ROLL_NUM")
                .arg(where));
    }
};

// Each key refreshes the count for the truck number as it was before the key.
TEST_F(RollRegister, CountFollowsTheTruckNumberOneKeyBehind)
{
    addCheck(QStringLiteral("X1"), kDate, QStringLiteral(""), kWorker);
    addCheck(QStringLiteral("X2"), kDate, QStringLiteral("1"), kWorker);
    addCheck(QStringLiteral("X3"), kDate, QStringLiteral("1"), kWorker);
    for (const char* roll : {"X4", "X5", "X6"})
        addCheck(QString::fromLatin1(roll), kDate, QStringLiteral("12"), kWorker);
    // Other dates and workers do not count.
    addCheck(QStringLiteral("Y1"), QStringLiteral("2024/03/06"), QStringLiteral("12"), kWorker);
    addCheck(QStringLiteral("Y2"), kDate, QStringLiteral("12"), QStringLiteral("E002"));

    TestStation& s = *station;
    QLineEdit* truck = s.form.TXTTRUCK_NO();
    s.form.LBLROLL1()->setText(QStringLiteral("?"));
    s.rolls.TXTTRUCK_NO_KeyDown('1', 0); // the field is still empty
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("1"));
    EXPECT_FALSE(s.form.TXTMEG_BARCODE(0)->isEnabled());
    truck->setText(QStringLiteral("1"));
    s.rolls.TXTTRUCK_NO_KeyDown('2', 0);
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("2"));
    truck->setText(QStringLiteral("12"));
    s.rolls.TXTTRUCK_NO_KeyDown(kEnterKey, 0);
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("3"));
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(0)->isEnabled());
    EXPECT_TRUE(s.messages.shown.isEmpty());
}

TEST_F(RollRegister, EmptyTruckNumberOpensALoadToo)
{
    addRoll(QStringLiteral("R1"), addFabric());
    TestStation& s = *station;
    s.openLoad(QString());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(0)->isEnabled());
    s.enterRoll(0, QStringLiteral("R1"));
    EXPECT_EQ(column(QStringLiteral("SELECT '[' || TRUCK_NO || ']' FROM MK_CHK_ROLLNUM")),
              QStringList({"[]"}));
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("1"));
}

class EndOfLoad : public RollRegister
{
protected:
    void SetUp() override
    {
        const int fabric = addFabric();
        for (const char* roll : {"R1", "R2", "R3"})
            addRoll(QString::fromLatin1(roll), fabric);
        // An earlier load of the same date, truck and worker, ended with OK,
        // and rows of other loads that no end of this load may touch.
        addCheck(QStringLiteral("EARLIER"), kDate, QStringLiteral("T1"), kWorker);
        addCheck(QStringLiteral("OTHER-DATE"), QStringLiteral("2024/03/06"), QStringLiteral("T1"),
                 kWorker);
        addCheck(QStringLiteral("OTHER-TRUCK"), kDate, QStringLiteral("T1 X"), kWorker);
        addCheck(QStringLiteral("OTHER-WORKER"), kDate, QStringLiteral("T1"),
                 QStringLiteral("E002"));
        addCheck(QStringLiteral("CASE-TRUCK"), kDate, QStringLiteral("t1"), kWorker);
        station->activate();
    }

    void loadThreeRolls()
    {
        TestStation& s = *station;
        s.openLoad(QStringLiteral("T1"));
        s.enterRoll(0, QStringLiteral("R1"));
        s.enterRoll(1, QStringLiteral("R2"));
        s.enterRoll(1, QStringLiteral("R3"));
        ASSERT_EQ(s.messages.count(), 0);
        ASSERT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("4"));
    }

    // After OK or Cancel: waiting for a worker choice, the load's display gone.
    void expectPanelEnded(bool mergeFieldEnabled)
    {
        StationForm& f = station->form;
        EXPECT_TRUE(f.LBLWORKER()->isEnabled());
        EXPECT_TRUE(f.LBLWORKER()->hasFocus());
        EXPECT_FALSE(f.TXTTRUCK_NO()->isEnabled());
        EXPECT_EQ(f.TXTTRUCK_NO()->text(), QString());
        EXPECT_FALSE(f.TXTMEG_BARCODE(0)->isEnabled());
        EXPECT_EQ(f.TXTMEG_BARCODE(0)->text(), QString());
        EXPECT_EQ(f.TXTMEG_BARCODE(1)->isEnabled(), mergeFieldEnabled);
        EXPECT_EQ(f.TXTMEG_BARCODE(1)->text(), QString());
        for (int k = 8; k <= 19; ++k) {
            const QString expected = k >= 13 && k <= 15 ? QStringLiteral("0") : QString();
            EXPECT_EQ(f.LBLSTD(k)->text(), expected) << "LBLSTD " << k;
            EXPECT_EQ(f.LBLMRG(k)->text(), expected) << "LBLMRG " << k;
        }
        EXPECT_EQ(f.LBLROLL1()->text(), QString());
        EXPECT_EQ(f.Rev_barcode()->text(), QString());
    }

    const QStringList others = {"CASE-TRUCK", "OTHER-DATE", "OTHER-TRUCK", "OTHER-WORKER"};
};

TEST_F(EndOfLoad, OkKeepsEveryRow)
{
    loadThreeRolls();
    station->rolls.CmdMer_OK_Click();
    EXPECT_EQ(rollsOf(), QStringList({"CASE-TRUCK", "EARLIER", "OTHER-DATE", "OTHER-TRUCK",
                                      "OTHER-WORKER", "R1", "R2", "R3"}));
    EXPECT_EQ(station->messages.count(), 0);
    expectPanelEnded(true);
}

TEST_F(EndOfLoad, CancelDeletesTheRowsOfThisDateTruckAndWorkerOnly)
{
    loadThreeRolls();
    station->rolls.CmdMer_Cancel_Click();
    EXPECT_EQ(rollsOf(), others);
    EXPECT_EQ(station->messages.count(), 0);
    expectPanelEnded(true);
}

TEST_F(EndOfLoad, CancelBeforeAnyRollStillDeletesEarlierLoadsRows)
{
    station->openLoad(QStringLiteral("T1"));
    EXPECT_EQ(station->form.LBLROLL1()->text(), QStringLiteral("1"));
    station->rolls.CmdMer_Cancel_Click();
    EXPECT_EQ(rollsOf(), others);
    expectPanelEnded(false);

    // Nothing left to delete: quietly nothing.
    station->form.TXTTRUCK_NO()->setText(QStringLiteral("T1"));
    station->rolls.CmdMer_Cancel_Click();
    EXPECT_EQ(station->messages.count(), 0);
    EXPECT_EQ(rollsOf(), others);
}

// Cancel whose commit fails: the delete's warning, every row kept, and the
// load ends as after any Cancel.
TEST_F(EndOfLoad, CancelWhoseCommitFailsWarnsAndKeepsTheRows)
{
    loadThreeRolls();
    refuseCommits(*station, true);
    station->rolls.CmdMer_Cancel_Click();
    ASSERT_EQ(station->messages.count(), 1);
    EXPECT_EQ(station->messages.last().text, RollMessages::deleteFailed().text);
    EXPECT_EQ(rollsOf(), QStringList({"CASE-TRUCK", "EARLIER", "OTHER-DATE", "OTHER-TRUCK",
                                      "OTHER-WORKER", "R1", "R2", "R3"}));
    expectPanelEnded(true);
}

TEST_F(EndOfLoad, FailedDeleteWarnsKeepsTheRowsAndStillEndsTheLoad)
{
    loadThreeRolls();
    exec(QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON MK_CHK_ROLLNUM"
                        " WHEN OLD.ROLL_NUM = 'R3' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    station->rolls.CmdMer_Cancel_Click();
    ASSERT_EQ(station->messages.count(), 1);
    EXPECT_EQ(station->messages.last().text, RollMessages::deleteFailed().text);
    EXPECT_EQ(station->messages.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(station->messages.last().title, QStringLiteral("Warning"));
    // All or nothing: R1 and R2 were not deleted either.
    EXPECT_EQ(rollsOf(QStringLiteral("ROLL_NUM LIKE 'R_'")), QStringList({"R1", "R2", "R3"}));
    expectPanelEnded(true);
}

// After OK the merge field may still take a roll, but there is no base roll:
// the roll is not looked up, and the focus goes to the worker button, where
// the next load begins.
TEST_F(EndOfLoad, RollAfterTheEndOfALoadAsksForABaseRoll)
{
    loadThreeRolls();
    station->rolls.CmdMer_OK_Click();
    addRoll(QStringLiteral("R4"), 1);
    TestStation& s = *station;
    s.form.TXTMEG_BARCODE(1)->setFocus(); // the operator touched the field
    ASSERT_TRUE(s.form.TXTMEG_BARCODE(1)->hasFocus());
    s.enterRoll(1, QStringLiteral("R4"));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::noBaseRoll().text);
    EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString());
    EXPECT_TRUE(s.form.LBLWORKER()->hasFocus());
    EXPECT_EQ(s.form.LBLMRG(8)->text(), QString()); // nothing looked up
    EXPECT_EQ(rollsOf(QStringLiteral("ROLL_NUM = 'R4'")), QStringList());
}

TEST_F(EndOfLoad, WorkTeamChangeClearsThePanelAndKeepsTheRows)
{
    loadThreeRolls();
    StationForm& f = station->form;
    station->rolls.ResetRollPanel();
    EXPECT_EQ(f.TXTMEG_BARCODE(0)->text(), QString());
    EXPECT_EQ(f.TXTMEG_BARCODE(1)->text(), QString());
    EXPECT_FALSE(f.TXTMEG_BARCODE(0)->isEnabled());
    EXPECT_FALSE(f.TXTMEG_BARCODE(1)->isEnabled());
    for (int k = 8; k <= 15; ++k) {
        const QString expected = k >= 13 ? QStringLiteral("0") : QString();
        EXPECT_EQ(f.LBLSTD(k)->text(), expected) << k;
        EXPECT_EQ(f.LBLMRG(k)->text(), expected) << k;
    }
    EXPECT_EQ(f.LBLSTD(17)->text(), QStringLiteral("TG01")); // the codes stay
    for (int i = 0; i <= 1; ++i) {
        EXPECT_EQ(f.LblLL_F(i)->text(), QString());
        EXPECT_EQ(f.LblLL_B(i)->text(), QString());
        EXPECT_EQ(f.LblLL_T(i)->text(), QString());
    }
    EXPECT_EQ(f.TXTTRUCK_NO()->text(), QString());
    EXPECT_EQ(f.LBLROLL1()->text(), QString());
    EXPECT_EQ(f.Rev_barcode()->text(), QString());
    EXPECT_FALSE(f.LBLWORKER()->isEnabled()); // left as it was
    EXPECT_EQ(rollsOf(QStringLiteral("ROLL_NUM LIKE 'R_'")), QStringList({"R1", "R2", "R3"}));
}

TEST_F(RollRegister, FailedCountOrDuplicateTestWritesNothing)
{
    addRoll(QStringLiteral("R1"), addFabric());
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));
    s.form.LBLROLL1()->setText(QStringLiteral("7"));
    exec(QStringLiteral("ALTER TABLE MK_CHK_ROLLNUM RENAME TO MK_CHK_AWAY"));
    s.rolls.RefreshRollCount();
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::registerQueryFailed().text);
    EXPECT_EQ(s.messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(s.messages.last().title, QStringLiteral("Server Error"));
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("7")); // keeps its previous caption

    s.messages.clear();
    s.enterRoll(0, QStringLiteral("R1"));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::registerQueryFailed().text);
    // The operator is moved on to the merge roll field all the same.
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->isEnabled());
    exec(QStringLiteral("ALTER TABLE MK_CHK_AWAY RENAME TO MK_CHK_ROLLNUM"));
    EXPECT_EQ(rollsOf(), QStringList());
}

// A count that failed is no count: not "none yet" (the roll would be
// written unchecked) and not "recorded" (the operator would be told another
// station has it).
TEST_F(RollRegister, AFailedCountIsNeverTakenForACount)
{
    struct Case {
        const char* what;
        const char* insertTrigger; // empty: the insert would succeed
        Message answer;
    };
    const Case cases[] = {
        {"the duplicate test fails, the insert would succeed", "",
         RollMessages::registerQueryFailed()},
        {"an insert refused, then the count after it fails",
         "CREATE TRIGGER refuse BEFORE INSERT ON MK_CHK_ROLLNUM BEGIN "
         "SELECT fail_counts_from_now(); SELECT RAISE(ABORT, 'refused'); END",
         RollMessages::insertFailed()},
    };
    const int fabric = addFabric();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString roll = QStringLiteral("R%1").arg(++n);
        addRoll(roll, fabric);
        auto s = newStation();
        CountFailure failure;
        failingCounts(*s, failure);
        exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        if (*c.insertTrigger)
            exec(QString::fromLatin1(c.insertTrigger));
        s->openLoad(QStringLiteral("T1"));
        ASSERT_EQ(s->form.LBLROLL1()->text(), QStringLiteral("0"));
        failure.failing = !*c.insertTrigger;

        s->enterRoll(0, roll);

        ASSERT_EQ(s->messages.count(), 1);
        EXPECT_EQ(s->messages.last().text, c.answer.text);
        EXPECT_EQ(rollsOf(), QStringList());
        EXPECT_EQ(s->form.LBLROLL1()->text(), QStringLiteral("0"));
    }
}

TEST_F(RollRegister, FailedInsertWarnsAndLeavesNothing)
{
    addRoll(QStringLiteral("R1"), addFabric());
    exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON MK_CHK_ROLLNUM"
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));
    CapturedLog log;
    s.enterRoll(0, QStringLiteral("R1"));
    // The box says the roll was not saved; the log keeps the engine's cause.
    const QString logged = log.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("database: roll R1 not recorded: ")) &&
                logged.contains(QStringLiteral("refused")))
        << logged.toStdString();
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::insertFailed().text);
    EXPECT_EQ(s.messages.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(s.messages.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("0"));
    EXPECT_EQ(rollsOf(), QStringList());
    // The transaction was ended: another station can write at once.
    auto other = newStation();
    ASSERT_TRUE(other->queryRs.BeginTrans());
    EXPECT_TRUE(other->queryRs.ExecuteSql(QStringLiteral("DELETE FROM MK_DAYMAKE WHERE 0")));
    EXPECT_TRUE(other->queryRs.CommitTrans());
}

// A commit that fails was rolled back: the roll gets the answer of a failed
// insert (the lock answer), nothing is written, the station goes on, and the
// same roll scanned again is recorded.
TEST_F(RollRegister, AFailedCommitGivesTheLockAnswerAndWritesNothing)
{
    const int fabric = addFabric();
    addRoll(QStringLiteral("R1"), fabric);
    addRoll(QStringLiteral("R2"), fabric);
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));
    s.enterRoll(0, QStringLiteral("R1"));
    ASSERT_EQ(s.messages.count(), 0);

    refuseCommits(s, true);
    s.enterRoll(1, QStringLiteral("R2"));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::insertFailed().text);
    EXPECT_EQ(rollsOf(), QStringList({"R1"}));
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("1"));
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->isEnabled());
    EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString());

    refuseCommits(s, false);
    s.enterRoll(1, QStringLiteral("R2"));
    EXPECT_EQ(s.messages.count(), 1);
    EXPECT_EQ(rollsOf(), QStringList({"R1", "R2"}));
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("2"));
}

// A roll number with trailing blanks is written with them; the register
// still finds it without them, and the other way round.
TEST_F(RollRegister, TrailingBlanksDoNotMakeASecondRoll)
{
    const int fabric = addFabric();
    addRoll(QStringLiteral("R1"), fabric);
    addRoll(QStringLiteral("R2"), fabric);
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));
    s.enterRoll(0, QStringLiteral("R1   "));
    ASSERT_EQ(s.messages.count(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT '[' || ROLL_NUM || ']' FROM MK_CHK_ROLLNUM")),
              QStringList({"[R1   ]"}));
    s.enterRoll(1, QStringLiteral("R2"));

    auto other = newStation();
    other->openLoad(QStringLiteral("T2"));
    other->enterRoll(0, QStringLiteral("R1"));
    ASSERT_EQ(other->messages.count(), 1);
    EXPECT_EQ(other->messages.last().text, RollMessages::alreadyRecorded().text);
    other->messages.clear();
    other->chooseWorker(QStringLiteral("E001")); // the base roll field closed as R1 passed
    other->openLoad(QStringLiteral("T2"));
    other->enterRoll(0, QStringLiteral("R2 "));
    ASSERT_EQ(other->messages.count(), 1);
    EXPECT_EQ(other->messages.last().text, RollMessages::alreadyRecorded().text);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM")), 2);
}

} // namespace
