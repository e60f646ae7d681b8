// Values from the screen holding quotes, lookalike quotes, wildcards,
// comment marks, control characters or Hangul reach the database as exactly
// that text, find exactly that text, and change nothing else.
#include "rules/RollMessages.h"
#include "tests/station/RollFixture.h"

namespace
{

class HostileValues : public RollFixture
{
protected:
    // Every row of every table except the check table, and the schema.
    QStringList everythingButChecks()
    {
        QStringList rows = everything();
        rows.removeIf(
            [](const QString& row) { return row.startsWith(QLatin1String("MK_CHK_ROLLNUM|")); });
        return rows;
    }
    QStringList checks(const QString& what)
    {
        return column(QStringLiteral("SELECT %1 FROM MK_CHK_ROLLNUM ORDER BY rowid").arg(what));
    }
};

TEST_F(HostileValues, RollNumbersAreLookedUpAndRecordedAsThemselves)
{
    // At most 13 characters (the roll field's limit), unchanged by upper-casing.
    const QStringList hostile = {
        QStringLiteral("R'1"),          QStringLiteral("R''1"),
        QStringLiteral("R’1"),          QStringLiteral("Rʼ1"),
        QStringLiteral("R＇1"),         QStringLiteral("R‘1"),
        QStringLiteral("R%"),           QStringLiteral("R_1"),
        QStringLiteral("R;1"),          QStringLiteral("R--1"),
        QStringLiteral("R/*1"),         QStringLiteral("롤번호1"),
        QStringLiteral("R' OR '1'='1"), QStringLiteral("R');DROP--"),
        QStringLiteral("R\t1\x1b\x7f"), QStringLiteral("R\\1"),
        QStringLiteral("ISNULL(R,'')"), QStringLiteral("'"),
    };
    const int fabric = addFabric();
    // Look-alikes that a wildcard or a dropped quote would find.
    const QStringList decoys = {QStringLiteral("RX1"), QStringLiteral("RAB"), QStringLiteral("R1")};
    for (const QString& roll : decoys + hostile)
        addRoll(roll, fabric);
    for (const QString& roll : decoys)
        addCheck(roll, kDate, QStringLiteral("DECOY"), kWorker);
    const QStringList before = everythingButChecks();

    int n = 0;
    for (const QString& roll : hostile) {
        SCOPED_TRACE(roll.toStdString());
        auto s = newStation();
        s->openLoad(QStringLiteral("T%1").arg(++n));
        s->enterRoll(0, roll);
        ASSERT_EQ(s->messages.count(), 0) << s->messages.last().text.toStdString();
        EXPECT_EQ(s->form.LBLSTD(12)->text(), QStringLiteral("LOT-A"));
        EXPECT_EQ(s->form.LBLROLL1()->text(), QStringLiteral("1"));
    }
    EXPECT_EQ(checks(QStringLiteral("ROLL_NUM")), decoys + hostile);

    // Each is now refused as recorded: the duplicate test finds it, itself.
    for (const QString& roll : hostile) {
        SCOPED_TRACE(roll.toStdString());
        auto s = newStation();
        s->openLoad(QStringLiteral("AGAIN"));
        s->enterRoll(0, roll);
        ASSERT_EQ(s->messages.count(), 1);
        EXPECT_EQ(s->messages.last().text, RollMessages::alreadyRecorded().text);
    }
    EXPECT_EQ(checks(QStringLiteral("ROLL_NUM")), decoys + hostile);
    EXPECT_EQ(everythingButChecks(), before);

    // Not found is not found: a quote trick does not make a roll exist.
    auto s = newStation();
    s->openLoad(QStringLiteral("T0"));
    s->enterRoll(0, QStringLiteral("X' OR 1=1--"));
    ASSERT_EQ(s->messages.count(), 1);
    EXPECT_EQ(s->messages.last().text, RollMessages::rollNotFound().text);
}

// The truck number is typed freely and has no length limit; the worker code
// comes from the roster. Each load counts, records and deletes its own rows.
TEST_F(HostileValues, TruckNumbersAndWorkerCodesKeepToTheirOwnLoad)
{
    const QStringList trucks = {
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("T' OR ''='"),
        QStringLiteral("T'; DELETE FROM MK_CHK_ROLLNUM; --"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("T’1 ʼ ＇ ‘"),
        QStringLiteral("트럭 51가-1234"),
        QStringLiteral("T\r\n1"),
        QStringLiteral("T\x01\x1b\x7f"),
        QStringLiteral("/* T */"),
        QStringLiteral("SET NOCOUNT ON"),
        QStringLiteral("ISNULL(TRUCK_NO, '')"),
        QStringLiteral("GETDATE()"),
        QStringLiteral("-- T"),
        QStringLiteral("DECOY'"),
    };
    const QString worker = QStringLiteral("E'0 1%");
    const int fabric = addFabric();
    addCheck(QStringLiteral("D1"), kDate, QStringLiteral("DECOY"), worker);
    addCheck(QStringLiteral("D2"), kDate, QStringLiteral(""), worker);
    addCheck(QStringLiteral("D3"), kDate, QStringLiteral("T"), worker);
    addCheck(QStringLiteral("D4"), kDate, QStringLiteral("DECOY"), QStringLiteral("E"));
    for (int i = 0; i < trucks.size(); ++i)
        addRoll(QStringLiteral("H%1").arg(i), fabric);
    const QStringList before = everythingButChecks();

    QStringList kept = {"D1|DECOY|E'0 1%", "D2||E'0 1%", "D3|T|E'0 1%", "D4|DECOY|E"};
    for (int i = 0; i < trucks.size(); ++i) {
        SCOPED_TRACE(trucks[i].toStdString());
        const QString roll = QStringLiteral("H%1").arg(i);
        auto s = newStation();
        s->chooseWorker(worker);
        s->openLoad(trucks[i]);
        EXPECT_EQ(s->form.LBLROLL1()->text(), QStringLiteral("0"));
        s->enterRoll(0, roll);
        ASSERT_EQ(s->messages.count(), 0) << s->messages.last().text.toStdString();
        EXPECT_EQ(s->form.LBLROLL1()->text(), QStringLiteral("1"));
        // Every other load ends with Cancel, which must take this row only.
        if (i % 2 == 0) {
            s->rolls.CmdMer_OK_Click();
            kept << roll + QLatin1Char('|') + trucks[i] + QLatin1Char('|') + worker;
        } else {
            s->rolls.CmdMer_Cancel_Click();
        }
        EXPECT_EQ(s->messages.count(), 0);
        EXPECT_EQ(checks(QStringLiteral("ROLL_NUM || '|' || TRUCK_NO || '|' || EMP_CODE")), kept);
    }
    EXPECT_EQ(everythingButChecks(), before);
}

// A NUL cannot be typed or scanned; should one reach a field, the statement
// that carries it fails as a whole and nothing is written.
TEST_F(HostileValues, NulCharacterFailsTheStatementAndWritesNothing)
{
    addRoll(QStringLiteral("R1"), addFabric());
    const QStringList before = everything();
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T") + QChar(0) + QStringLiteral("' OR ''='"));
    s.messages.clear();
    s.enterRoll(0, QStringLiteral("R1"));
    ASSERT_GE(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::insertFailed().text);
    EXPECT_EQ(everything(), before);
}

} // namespace
