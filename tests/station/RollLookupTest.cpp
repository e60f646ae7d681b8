// A roll entered in a roll field: lookup, display, the status tests in their
// order, the LOT test and the merge comparison, driven on the real form.
#include "rules/RollMessages.h"
#include "tests/station/RollFixture.h"

#include <QLineEdit>
#include <QTest>
#include <functional>

namespace
{

using MessageFn = Message (*)();

// The message texts are joined with " / " so a failing assertion shows every box that appeared.
QString texts(const QList<Message>& shown)
{
    QStringList all;
    for (const Message& m : shown)
        all << m.text;
    return all.join(QStringLiteral(" / "));
}

// RollLookup adds helpers for the focus and for reading the check table.
class RollLookup : public RollFixture
{
protected:
    // A focusable box outside the roll fields: where the focus is before an
    // entry, so "the focus moves to the field" and "the focus stays" differ.
    QLineEdit* parkFocus(TestStation& s)
    {
        // The box's parent is the form, so it goes with the form unless a test deletes it sooner.
        // setFocus only takes effect on an activated station.
        auto* elsewhere = new QLineEdit(&s.form);
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        elsewhere->show();
        elsewhere->setFocus();
        return elsewhere;
    }

    QStringList checkRows()
    {
        // Each check row becomes one text, roll|date|truck|worker|CHULHA_CHK, in insertion order.
        return column(QStringLiteral(
            "SELECT ROLL_NUM || '|' || CHK_DATE || '|' || TRUCK_NO || '|' || EMP_CODE || '|'"
            " || CHULHA_CHK FROM MK_CHK_ROLLNUM ORDER BY rowid"));
    }
};

// One load is traced through a base roll and two merge rolls of the same fabric. The roll counter
// goes 0, 1, 3, and one check row is written per roll.
TEST_F(RollLookup, BaseRollThenMergeRollsAreShownAndRecordedWithTheLoad)
{
    const int fabric = addFabric();
    for (const char* roll : {"R1001", "R1002", "R1003"})
        addRoll(QString::fromLatin1(roll), fabric);
    TestStation& s = *station;
    s.activate();

    s.openLoad(QStringLiteral("51A-123"));
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(0)->isEnabled());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(0)->hasFocus());
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("0"));

    // Typed in lower case: upper-cased in the field and looked up so.
    s.enterRoll(0, QStringLiteral("r1001"));
    ASSERT_TRUE(s.messages.shown.isEmpty()) << texts(s.messages.shown).toStdString();
    EXPECT_EQ(s.form.TXTMEG_BARCODE(0)->text(), QStringLiteral("R1001"));
    // These are the expected texts of labels 8 through 19, in order, for the base roll.
    const QStringList shown = {"HANSOL", "ST-1", "Single Jersey", "Navy", "LOT-A", "25",
                               "1",      "26",   "CM30",          "TG01", "TF01",  "TFS01"};
    for (int k = 0; k < shown.size(); ++k)
        EXPECT_EQ(s.form.LBLSTD(8 + k)->text(), shown[k]) << "element " << 8 + k;
    EXPECT_EQ(s.form.LblLL_F(0)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(s.form.LblLL_B(0)->text(), QStringLiteral("14"));
    EXPECT_EQ(s.form.LblLL_T(0)->text(), QStringLiteral("0"));
    // The load's worker, truck and base roll are fixed now.
    EXPECT_FALSE(s.form.LBLWORKER()->isEnabled());
    EXPECT_FALSE(s.form.TXTTRUCK_NO()->isEnabled());
    EXPECT_FALSE(s.form.TXTMEG_BARCODE(0)->isEnabled());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->isEnabled());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->hasFocus());
    EXPECT_EQ(s.form.Rev_barcode()->text(), QString());
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("1"));

    s.enterRoll(1, QStringLiteral("R1002"));
    s.enterRoll(1, QStringLiteral("r1003"));
    ASSERT_TRUE(s.messages.shown.isEmpty()) << texts(s.messages.shown).toStdString();
    EXPECT_EQ(s.form.LBLMRG(8)->text(), QStringLiteral("HANSOL"));
    // Rev_barcode shows the last accepted merge roll, while the merge field is emptied and keeps
    // the focus for the next scan.
    EXPECT_EQ(s.form.Rev_barcode()->text(), QStringLiteral("R1003"));
    EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->hasFocus());
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("3"));
    EXPECT_EQ(s.form.TXTMEG_BARCODE(0)->text(), QStringLiteral("R1001")); // the base roll stays

    // Every row carries the station's date, the load's truck and worker E001, and 'N'.
    EXPECT_EQ(checkRows(),
              QStringList({"R1001|2024/03/07|51A-123|E001|N", "R1002|2024/03/07|51A-123|E001|N",
                           "R1003|2024/03/07|51A-123|E001|N"}));
    // No check row may be written without an insertion time.
    EXPECT_EQ(countOf(QStringLiteral(
                  "SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE INS_DATE IS NULL OR INS_DATE = ''")),
              0);
}

// The base roll's status tests, in their order; a refused roll keeps its
// number in the field and the focus, and its data stays on display.
TEST_F(RollLookup, BaseRollStatusTests)
{
    // The table below expects rolls of these two fabrics to be accepted although their check
    // status is N. The first fabric's TG code has blanks around it.
    Fabric exempt07;
    exempt07.tg = QStringLiteral(" QLX07 ");
    Fabric exempt04;
    exempt04.tg = QStringLiteral("QLX04");
    Fabric noCodes;
    noCodes.worksheet = false;
    const int plain = addFabric();
    const int f07 = addFabric(exempt07);
    const int f04 = addFabric(exempt04);
    const int fNone = addFabric(noCodes);
    addRoll(QStringLiteral("R-SHIP-MERGE"), plain,
            {QStringLiteral("LOT-S"), QStringLiteral("Y"), QStringLiteral("M")});
    addRoll(QStringLiteral("R-MERGED"), plain,
            {QStringLiteral("LOT-M"), QStringLiteral("N"), QStringLiteral("M")});
    addRoll(QStringLiteral("R-NOTINSP"), plain,
            {QStringLiteral("LOT-N"), QStringLiteral("N"), QStringLiteral("N")});
    addRoll(QStringLiteral("R-NOTINSP-0"), fNone,
            {QStringLiteral("LOT-0"), QStringLiteral("N"), QStringLiteral("N")});
    addRoll(QStringLiteral("R-QLX07"), f07,
            {QStringLiteral("LOT-7"), QStringLiteral("N"), QStringLiteral("N")});
    addRoll(QStringLiteral("R-QLX04"), f04,
            {QStringLiteral("LOT-4"), QStringLiteral("N"), QStringLiteral("N")});
    addRoll(QStringLiteral("R-CHKEMPTY"), plain,
            {QStringLiteral("LOT-E"), QStringLiteral("N"), QString()});
    addRoll(QStringLiteral("R-LOWER"), plain,
            {QStringLiteral("LOT-L"), QStringLiteral("n"), QStringLiteral("m")});

    // lotShown is LBLSTD(12) after the entry; nullptr means the label keeps the text it had
    // before.
    const struct {
        const char* roll;
        MessageFn refusal; // nullptr: accepted
        const char* lotShown;
    } cases[] = {
        {"R-SHIP-MERGE", RollMessages::alreadyShipped, "LOT-S"}, // shipped wins over merged
        {"R-MERGED", RollMessages::alreadyMerged, "LOT-M"},
        {"R-NOTINSP", RollMessages::notInspected, "LOT-N"},
        {"R-NOTINSP-0", RollMessages::notInspected, "LOT-0"}, // no TG code at all
        {"R-QLX07", nullptr, "LOT-7"},
        {"R-QLX04", nullptr, "LOT-4"},
        {"R-CHKEMPTY", nullptr, "LOT-E"},
        {"R-LOWER", nullptr, "LOT-L"}, // the status codes compare exactly
        {"R-NOSUCH", RollMessages::rollNotFound, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        // Each case gets a new station, so every roll is entered as the first base roll of a fresh
        // load on the shared file.
        auto s = newStation();
        s->activate();
        s->openLoad(QStringLiteral("T1"));
        // The label is read before the entry, for the cases where nothing new is shown.
        const QString designText = s->form.LBLSTD(12)->text();
        s->enterRoll(0, QString::fromLatin1(c.roll));
        // The rows are counted per roll number, so rows written by earlier cases on the shared
        // file do not affect this case.
        const int rows =
            countOf(QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'")
                        .arg(QString::fromLatin1(c.roll)));
        EXPECT_EQ(s->form.LBLSTD(12)->text(),
                  c.lotShown ? QString::fromLatin1(c.lotShown) : designText);
        if (c.refusal) {
            ASSERT_EQ(s->messages.count(), 1);
            EXPECT_EQ(s->messages.last().text, c.refusal().text);
            EXPECT_EQ(s->messages.last().icon, MsgIcon::None);
            EXPECT_TRUE(s->messages.last().title.isEmpty());
            EXPECT_EQ(s->form.TXTMEG_BARCODE(0)->text(), QString::fromLatin1(c.roll));
            // The selected text equals the whole roll number, so the next scan replaces it.
            EXPECT_EQ(s->form.TXTMEG_BARCODE(0)->selectedText(), QString::fromLatin1(c.roll));
            EXPECT_TRUE(s->form.TXTMEG_BARCODE(0)->hasFocus());
            EXPECT_TRUE(s->form.TXTMEG_BARCODE(0)->isEnabled());
            // The worker label stays enabled because a refused base roll does not fix the load.
            EXPECT_TRUE(s->form.LBLWORKER()->isEnabled());
            EXPECT_FALSE(s->form.TXTMEG_BARCODE(1)->isEnabled());
            EXPECT_EQ(rows, 0);
        } else {
            EXPECT_EQ(s->messages.count(), 0) << texts(s->messages.shown).toStdString();
            EXPECT_FALSE(s->form.TXTMEG_BARCODE(0)->isEnabled());
            EXPECT_TRUE(s->form.TXTMEG_BARCODE(1)->hasFocus());
            EXPECT_EQ(rows, 1);
        }
    }
}

// A base roll field holding only blanks counts as empty. The merge field's leftover text is
// cleared, and the focus goes to the base field.
TEST_F(RollLookup, BlankBaseRollFieldAsksForTheBaseRollFirst)
{
    TestStation& s = *station;
    s.activate();
    s.openLoad(QStringLiteral("T1"));
    s.form.TXTMEG_BARCODE(1)->setText(QStringLiteral("LEFTOVER"));
    s.enterRoll(0, QStringLiteral("   "));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::noBaseRoll().text);
    EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString());
    EXPECT_TRUE(s.form.TXTMEG_BARCODE(0)->hasFocus());
}

class MergeRollTest : public RollLookup
{
protected:
    void SetUp() override
    {
        // The base fabric gets rolls B0 and B1. B0 is accepted as the base roll, so each test
        // starts with the merge field open; an ASSERT failure here skips the test body.
        base = addFabric();
        addRoll(QStringLiteral("B0"), base);
        addRoll(QStringLiteral("B1"), base);
        station->activate();
        station->openLoad(QStringLiteral("T1"));
        station->enterRoll(0, QStringLiteral("B0"));
        ASSERT_EQ(station->messages.count(), 0) << texts(station->messages.shown).toStdString();
        ASSERT_TRUE(station->form.TXTMEG_BARCODE(1)->isEnabled());
    }
    int base = 0;
};

// Each refusal of a merge roll: its message, where the focus goes, what the
// field keeps; nothing is recorded and the last accepted roll stays shown.
TEST_F(MergeRollTest, RefusalsInTheirOrder)
{
    // Each fabric differs from the default in one group: TG code, several codes and lengths
    // together, front length, total length, or the TFS code's letter case.
    Fabric otherTg;
    otherTg.tg = QStringLiteral("TG02");
    Fabric otherEverything;
    otherEverything.yarn = QStringLiteral("CM40");
    otherEverything.llF = QStringLiteral("13");
    otherEverything.llB = QStringLiteral("15");
    Fabric otherF;
    otherF.llF = QStringLiteral("12.6");
    Fabric otherT;
    otherT.llT = QStringLiteral("0.5");
    Fabric tfsCase;
    tfsCase.tfs = QStringLiteral("tfs01");
    // M-LOT matches the base fabric, but its LOT NO has a trailing blank against the base's
    // "LOT-A".
    addRoll(QStringLiteral("M-LOT"), base,
            {QStringLiteral("LOT-A "), QStringLiteral("N"), QStringLiteral("Y")});
    addRoll(QStringLiteral("M-SHIP"), base,
            {QStringLiteral("LOT-B"), QStringLiteral("Y"), QStringLiteral("Y")});
    addRoll(QStringLiteral("M-NOINSP"), base,
            {QStringLiteral("LOT-B"), QStringLiteral("N"), QStringLiteral("N")});
    addRoll(QStringLiteral("M-TG"), addFabric(otherTg));
    addRoll(QStringLiteral("M-ALL"), addFabric(otherEverything));
    addRoll(QStringLiteral("M-LLF"), addFabric(otherF));
    addRoll(QStringLiteral("M-LLT"), addFabric(otherT));
    addRoll(QStringLiteral("M-TFS"), addFabric(tfsCase));

    // Field means the focus moved into the merge field; Stays means it stayed on the parked box.
    enum class Focus { Field, Stays };
    const struct {
        const char* typed;
        MessageFn refusal;
        Focus focus;
        const char* fieldAfter;
    } cases[] = {
        {"", RollMessages::noRollNumber, Focus::Field, ""},
        {"B0", RollMessages::sameRollTwice, Focus::Field, ""},
        {"b0", RollMessages::sameRollTwice, Focus::Field, ""},    // upper-cased first
        {"   ", RollMessages::rollNotFound, Focus::Field, "   "}, // blanks are looked up
        {"M-NOSUCH", RollMessages::rollNotFound, Focus::Field, "M-NOSUCH"},
        {"M-SHIP", RollMessages::alreadyShipped, Focus::Field, "M-SHIP"},
        {"M-NOINSP", RollMessages::notInspected, Focus::Field, "M-NOINSP"},
        {"M-LOT", RollMessages::lotDiffers, Focus::Field,
         "M-LOT"}, // a trailing blank in the LOT NO
        {"M-TG", RollMessages::codesDiffer, Focus::Stays, "M-TG"},
        {"M-ALL", RollMessages::codesDiffer, Focus::Stays, "M-ALL"}, // codes before lengths
        {"M-TFS", RollMessages::codesDiffer, Focus::Stays, "M-TFS"}, // codes compare exactly
        {"M-LLF", RollMessages::loopLengthsDiffer, Focus::Stays, "M-LLF"},
        {"M-LLT", RollMessages::loopLengthsDiffer, Focus::Stays, "M-LLT"},
    };
    TestStation& s = *station;
    // B0's row, written in SetUp, is the only one expected before and after the loop.
    const QStringList rowsBefore =
        column(QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM ORDER BY rowid"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        s.messages.clear();
        // A sentinel in Rev_barcode shows whether a refusal overwrote the last shown roll.
        s.form.Rev_barcode()->setText(QStringLiteral("PREVIOUS"));
        QLineEdit* elsewhere = parkFocus(s);
        s.enterRoll(1, QString::fromLatin1(c.typed));
        ASSERT_EQ(s.messages.count(), 1);
        EXPECT_EQ(s.messages.last().text, c.refusal().text);
        EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString::fromLatin1(c.fieldAfter));
        // What stays in the field is selected, so the next scan replaces it.
        EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->selectedText(), QString::fromLatin1(c.fieldAfter));
        if (c.focus == Focus::Field)
            EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->hasFocus());
        else
            EXPECT_TRUE(elsewhere->hasFocus());
        EXPECT_EQ(s.form.Rev_barcode()->text(), QStringLiteral("PREVIOUS"));
        EXPECT_TRUE(s.form.TXTMEG_BARCODE(1)->isEnabled());
        EXPECT_EQ(s.form.TXTMEG_BARCODE(0)->text(), QStringLiteral("B0"));
        // The parked box is deleted so the next case parks a fresh one.
        delete elsewhere;
    }
    EXPECT_EQ(column(QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM ORDER BY rowid")),
              rowsBefore);
}

// The scanner types into the focused field and ends with Enter (the key-down
// handler, as the station routes it). After a
// refusal its next roll replaces the refused one, whatever the length of
// either: a 13-character refusal followed by a good 13-character roll, and a
// short refusal followed by a longer roll.
TEST_F(MergeRollTest, NextScanAfterARefusalReplacesTheRefusedRoll)
{
    addRoll(QStringLiteral("2403010000003"), base,
            {QStringLiteral("LOT-OTHER"), QStringLiteral("N"), QStringLiteral("Y")});
    addRoll(QStringLiteral("2403010000002"), base);
    Fabric otherTg;
    otherTg.tg = QStringLiteral("TG02");
    addRoll(QStringLiteral("M-TG"), addFabric(otherTg));
    const struct {
        const char* refused;
        MessageFn refusal;
    } cases[] = {
        {"2403010000003", RollMessages::lotDiffers}, // the focus moves to the field
        {"NOSUCH", RollMessages::rollNotFound},
        {"M-TG", RollMessages::codesDiffer}, // the focus stays in the field
    };
    TestStation& s = *station;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        // B1's row is removed at the start of each case. Otherwise the second case would refuse B1
        // as already recorded, and the box count would reach 2.
        exec(QStringLiteral("DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'B1'"));
        s.messages.clear();
        QLineEdit* field = s.form.TXTMEG_BARCODE(1);
        field->setFocus();
        // keyClicks with no widget types into whatever widget has the focus, as the scanner does.
        QTest::keyClicks(nullptr, QString::fromLatin1(c.refused));
        s.rolls.TXTMEG_BARCODE_KeyDown(1, kEnterKey, 0);
        ASSERT_EQ(s.messages.count(), 1);
        EXPECT_EQ(s.messages.last().text, c.refusal().text);

        // B1 is accepted with no new box only if it replaced the refused text rather than being
        // appended to it.
        QTest::keyClicks(nullptr, QStringLiteral("B1"));
        s.rolls.TXTMEG_BARCODE_KeyDown(1, kEnterKey, 0);
        EXPECT_EQ(s.messages.count(), 1) << texts(s.messages.shown).toStdString();
        EXPECT_EQ(s.form.Rev_barcode()->text(), QStringLiteral("B1"));
        EXPECT_EQ(
            countOf(QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'B1'")),
            1);
    }
}

// With MK_DAYMAKE renamed, any lookup would raise a server-error box. A single sameRollTwice box
// therefore shows that the check runs before the lookup, and the merge labels keep what they
// showed.
TEST_F(MergeRollTest, SameRollTwiceIsRefusedBeforeAnyLookup)
{
    TestStation& s = *station;
    const QString shownBefore = s.form.LBLMRG(8)->text();
    exec(QStringLiteral(
        "ALTER TABLE MK_DAYMAKE RENAME TO MK_DAYMAKE_AWAY")); // a lookup would fail loudly
    s.enterRoll(1, QStringLiteral("B0"));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::sameRollTwice().text);
    EXPECT_EQ(s.form.LBLMRG(8)->text(), shownBefore);
}

// A refused merge roll keeps its own TG code (label 17) and LOT (label 12) on the merge side,
// while the base side still shows TG01.
TEST_F(MergeRollTest, RefusedRollKeepsItsDataOnDisplay)
{
    Fabric otherTg;
    otherTg.tg = QStringLiteral("TG02");
    addRoll(QStringLiteral("M-TG"), addFabric(otherTg),
            {QStringLiteral("LOT-A"), QStringLiteral("N"), QStringLiteral("Y")});
    station->enterRoll(1, QStringLiteral("M-TG"));
    EXPECT_EQ(station->form.LBLMRG(17)->text(), QStringLiteral("TG02"));
    EXPECT_EQ(station->form.LBLMRG(12)->text(), QStringLiteral("LOT-A"));
    EXPECT_EQ(station->form.LBLSTD(17)->text(), QStringLiteral("TG01"));
}

// Loop lengths compare as numbers: "12.50", "14.00" and "0.00" equal the base's 12.5, 14 and 0.
// The label shows 12.5.
TEST_F(MergeRollTest, EqualLoopLengthsWrittenDifferentlyPass)
{
    Fabric written;
    written.llF = QStringLiteral("12.50");
    written.llB = QStringLiteral("14.00");
    written.llT = QStringLiteral("0.00");
    addRoll(QStringLiteral("M-1250"), addFabric(written));
    station->enterRoll(1, QStringLiteral("M-1250"));
    EXPECT_EQ(station->messages.count(), 0) << texts(station->messages.shown).toStdString();
    EXPECT_EQ(station->form.LblLL_F(1)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(station->form.Rev_barcode()->text(), QStringLiteral("M-1250"));
}

// Without a worksheet, the codes come from the sample request, as "SMP-TG" shows. A second station
// on the same file checks that two rolls with no codes at all compare as equal.
TEST_F(RollLookup, CodesFromTheSampleRequestOrNoneAtAll)
{
    Fabric sample;
    sample.worksheet = false;
    sample.sampleRequest = true;
    sample.tg = QStringLiteral("SMP-TG");
    Fabric none;
    none.worksheet = false;
    const int fSample = addFabric(sample);
    const int fNone = addFabric(none);
    addRoll(QStringLiteral("S1"), fSample);
    addRoll(QStringLiteral("N1"), fNone);
    addRoll(QStringLiteral("N2"), fNone);
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));
    s.enterRoll(0, QStringLiteral("S1"));
    EXPECT_EQ(s.form.LBLSTD(17)->text(), QStringLiteral("SMP-TG"));

    // Two rolls without worksheet or sample request: empty codes, equal.
    auto other = newStation();
    other->openLoad(QStringLiteral("T2"));
    other->enterRoll(0, QStringLiteral("N1"));
    other->enterRoll(1, QStringLiteral("N2"));
    EXPECT_EQ(other->messages.count(), 0) << texts(other->messages.shown).toStdString();
    EXPECT_EQ(other->form.LBLMRG(17)->text(), QString());
    EXPECT_EQ(other->form.Rev_barcode()->text(), QStringLiteral("N2"));
}

// A recorded roll is refused by the register, yet the operator moves on:
// the field is emptied and the number shown.
TEST_F(MergeRollTest, RollRecordedEarlierIsRefusedAndTheFieldMovesOn)
{
    // M-OLD already has a check row from another day, truck and worker. After the refusal the row
    // count stays 1 and the roll counter stays at 1, the base roll alone.
    addRoll(QStringLiteral("M-OLD"), base);
    addCheck(QStringLiteral("M-OLD"), QStringLiteral("2024/03/06"), QStringLiteral("OTHER"),
             QStringLiteral("E009"));
    TestStation& s = *station;
    s.enterRoll(1, QStringLiteral("M-OLD"));
    ASSERT_EQ(s.messages.count(), 1);
    EXPECT_EQ(s.messages.last().text, RollMessages::alreadyRecorded().text);
    EXPECT_EQ(s.form.TXTMEG_BARCODE(1)->text(), QString());
    EXPECT_EQ(s.form.Rev_barcode()->text(), QStringLiteral("M-OLD"));
    EXPECT_EQ(
        countOf(QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'M-OLD'")), 1);
    EXPECT_EQ(s.form.LBLROLL1()->text(), QStringLiteral("1"));
}

// Each case breaks one table after the load is opened: MK_DAYMAKE for the existence query and
// TSL15 for the detail query. Each case expects one critical "Server Error" box, the focus left
// where it was, the roll selected in its field and no check row. The table is renamed back at the
// end of each case, so the next case starts from an intact schema.
TEST_F(RollLookup, ServerErrorsOnTheLookupLeaveTheFocus)
{
    addRoll(QStringLiteral("R1"), addFabric());
    const struct {
        const char* breakIt;
        MessageFn error;
    } cases[] = {
        {"ALTER TABLE MK_DAYMAKE RENAME TO MK_DAYMAKE_AWAY", RollMessages::existenceQueryFailed},
        {"ALTER TABLE TSL15 RENAME TO TSL15_AWAY", RollMessages::detailQueryFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breakIt);
        auto s = newStation();
        s->activate();
        s->openLoad(QStringLiteral("T1"));
        exec(QString::fromLatin1(c.breakIt));
        QLineEdit* elsewhere = parkFocus(*s);
        s->enterRoll(0, QStringLiteral("R1"));
        ASSERT_EQ(s->messages.count(), 1);
        EXPECT_EQ(s->messages.last().text, c.error().text);
        EXPECT_EQ(s->messages.last().icon, MsgIcon::Critical);
        EXPECT_EQ(s->messages.last().title, QStringLiteral("Server Error"));
        EXPECT_TRUE(elsewhere->hasFocus());
        EXPECT_EQ(s->form.TXTMEG_BARCODE(0)->selectedText(), QStringLiteral("R1"));
        EXPECT_TRUE(s->form.TXTMEG_BARCODE(0)->isEnabled());
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM")), 0);
        // The case's own SQL tells which table to restore.
        exec(QString::fromLatin1(c.breakIt).contains(QLatin1String("TSL15"))
                 ? QStringLiteral("ALTER TABLE TSL15_AWAY RENAME TO TSL15")
                 : QStringLiteral("ALTER TABLE MK_DAYMAKE_AWAY RENAME TO MK_DAYMAKE"));
    }
}

} // namespace
