// What answers a scan besides the box: the tone (recorded here instead of
// played), the roll field's mark, and on a merge refusal the values that
// differ marked on both roll panels. The box texts are the ones the other
// roll tests check; here every box has its refuse tone and no box has more.
#include "station/ScanFeedback.h"
#include "rules/RollMessages.h"
#include "station/Keypad.h"
#include "tests/station/RollFixture.h"
#include "ui/ScanMarks.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

namespace
{

class ScanAnswer : public RollFixture
{
protected:
    ScanAnswer()
    {
        station->ctx.playTone = [this](ScanCue cue) { tones.push_back(cue); };
    }

    // The tones so far as a text: "+" accepted, "x" refused.
    std::string heard() const
    {
        std::string text;
        for (ScanCue cue : tones)
            text += cue == ScanCue::Accepted ? '+' : 'x';
        return text;
    }
    ScanMark markOf(qint16 index) const { return scanMark(station->form.TXTMEG_BARCODE(index)); }
    QWidget* panel(const char* name) const
    {
        return station->form.control(QString::fromLatin1(name));
    }

    std::vector<ScanCue> tones;
};

TEST_F(ScanAnswer, EachRecordedRollIsHeardAndMarkedGreenForAMoment)
{
    const int fabric = addFabric();
    addRoll(QStringLiteral("R1"), fabric);
    addRoll(QStringLiteral("R2"), fabric);
    TestStation& s = *station;
    ScanFeedback& feedback = s.rolls.feedback();
    QTimer& timer = feedback.acceptedMarkTimer();
    s.openLoad(QStringLiteral("T1"));

    s.enterRoll(0, QStringLiteral("R1"));
    EXPECT_EQ(heard(), "+");
    EXPECT_EQ(markOf(0), ScanMark::Accepted);
    // Drawn green also on the disabled field of a fixed base roll: its
    // right end, where no roll number reaches, is the mark's colour.
    s.activate();
    QLineEdit* field = s.form.TXTMEG_BARCODE(0);
    ASSERT_FALSE(field->isEnabled());
    const QImage drawn = field->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 50, drawn.height() / 2).rgb() & 0xFFFFFF,
              kAcceptedRgb);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), ScanFeedback::kAcceptedMarkMs);
    feedback.acceptedMarkEnded(); // as the timer does when it runs out
    EXPECT_EQ(markOf(0), ScanMark::None);
    EXPECT_FALSE(timer.isActive());

    // The merge roll's field is green although the roll left it for Rev_barcode.
    s.enterRoll(1, QStringLiteral("R2"));
    EXPECT_EQ(heard(), "++");
    EXPECT_EQ(markOf(1), ScanMark::Accepted);
    EXPECT_EQ(markOf(0), ScanMark::None);
    EXPECT_TRUE(s.messages.shown.isEmpty());
}

// Every refusal of a roll field sounds the refuse tone once per box, marks
// the field red, and a key typed into the field, or the next scan, takes it away.
TEST_F(ScanAnswer, EachRefusalBoxIsHeardOnceAndTheFieldStaysRedUntilTouched)
{
    const int fabric = addFabric();
    addRoll(QStringLiteral("B1"), fabric);
    addRoll(QStringLiteral("S1"), fabric, {QStringLiteral("LOT-A"), QStringLiteral("Y")});
    addRoll(QStringLiteral("R1"), fabric);
    addRoll(QStringLiteral("R2"), fabric);
    addCheck(QStringLiteral("R2"), kDate, QStringLiteral("OTHER"), kWorker);
    TestStation& s = *station;
    s.openLoad(QStringLiteral("T1"));

    const struct {
        qint16 index;
        const char* roll;
        Message (*box)();
    } refusals[] = {
        {0, "NOPE", RollMessages::rollNotFound},
        {0, "S1", RollMessages::alreadyShipped},
        {0, "", RollMessages::noBaseRoll},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.roll);
        tones.clear();
        s.messages.shown.clear();
        s.enterRoll(r.index, QString::fromLatin1(r.roll));
        ASSERT_EQ(s.messages.shown.size(), 1);
        EXPECT_EQ(s.messages.shown[0].text, r.box().text);
        EXPECT_EQ(heard(), "x");
        EXPECT_EQ(markOf(r.index), ScanMark::Refused);
        s.rolls.TXTMEG_BARCODE_KeyDown(r.index, 'A', 0); // any key but Enter
        EXPECT_EQ(markOf(r.index), ScanMark::None);
    }

    // Red stays through the accepted mark's time; the next scan takes it away.
    s.enterRoll(0, QStringLiteral("NOPE"));
    s.rolls.feedback().acceptedMarkEnded();
    EXPECT_EQ(markOf(0), ScanMark::Refused);
    tones.clear();
    s.messages.shown.clear();
    s.enterRoll(0, QStringLiteral("B1"));
    EXPECT_EQ(heard(), "+");
    EXPECT_EQ(markOf(0), ScanMark::Accepted);

    // Refused by the register after the roll passed its tests: refused, not
    // accepted, although the operator moves on to the next roll.
    s.enterRoll(1, QStringLiteral("R2"));
    ASSERT_EQ(s.messages.shown.size(), 1);
    EXPECT_EQ(s.messages.shown[0].text, RollMessages::alreadyRecorded().text);
    EXPECT_EQ(heard(), "+x");
    EXPECT_EQ(markOf(1), ScanMark::Refused);
    EXPECT_EQ(markOf(0), ScanMark::None);

    // A keypad key into the refused field takes its mark away too.
    s.ctx.state.rollFieldFocused(1);
    Keypad keypad(s.ctx, s.rolls);
    keypad.BTN_NUM_Click(1);
    EXPECT_EQ(markOf(1), ScanMark::None);

    // A roll entered twice, and Enter on an empty merge field: the same answer.
    for (const char* roll : {"B1", ""}) {
        SCOPED_TRACE(roll);
        tones.clear();
        s.enterRoll(1, QString::fromLatin1(roll));
        EXPECT_EQ(heard(), "x");
        EXPECT_EQ(markOf(1), ScanMark::Refused);
    }

    // Ending the load takes every mark away.
    s.rolls.CmdMer_OK_Click();
    EXPECT_EQ(markOf(0), ScanMark::None);
    EXPECT_EQ(markOf(1), ScanMark::None);
}

// On a merge refusal both panels mark what differs: the LOT NO row, the
// fabric row for codes, and a note naming each differing code and loop length
// with the panel's own roll's value. The next scan clears them all.
TEST_F(ScanAnswer, AMergeRefusalMarksWhatDiffersOnBothPanels)
{
    const int base = addFabric();
    Fabric otherWeave;
    otherWeave.tg = QStringLiteral("TG02");
    otherWeave.tfs = QStringLiteral("TFS09");
    otherWeave.llF = QStringLiteral("13");
    Fabric otherLoops;
    otherLoops.llB = QStringLiteral("14.5");
    addRoll(QStringLiteral("B1"), base);
    addRoll(QStringLiteral("LOT"), base, {QStringLiteral("LOT-B")});
    addRoll(QStringLiteral("WEAVE"), addFabric(otherWeave));
    addRoll(QStringLiteral("LOOPS"), addFabric(otherLoops));
    addRoll(QStringLiteral("SAME"), base);
    TestStation& s = *station;
    StationForm& f = s.form;
    s.openLoad(QStringLiteral("T1"));
    s.enterRoll(0, QStringLiteral("B1"));
    const QPalette plain = f.LBLSTD(10)->palette();

    const struct {
        const char* roll;
        Message (*box)();
        bool lot;
        bool fabricRow;
        const char* baseNote;
        const char* mergeNote;
    } cases[] = {
        {"LOT", RollMessages::lotDiffers, true, false, "", ""},
        {"WEAVE", RollMessages::codesDiffer, false, true,
         "\u2260 TG TG01  \u00B7  TFS TFS01  \u00B7  LL F 12.5",
         "\u2260 TG TG02  \u00B7  TFS TFS09  \u00B7  LL F 13"},
        {"LOOPS", RollMessages::loopLengthsDiffer, false, false, "\u2260 LL B 14",
         "\u2260 LL B 14.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        tones.clear();
        s.messages.shown.clear();
        s.enterRoll(1, QString::fromLatin1(c.roll));
        ASSERT_EQ(s.messages.shown.size(), 1);
        EXPECT_EQ(s.messages.shown[0].text, c.box().text);
        EXPECT_EQ(heard(), "x");
        EXPECT_EQ(markOf(1), ScanMark::Refused);
        EXPECT_EQ(valueDiffers(f.LBLSTD(12)), c.lot);
        EXPECT_EQ(valueDiffers(f.LBLMRG(12)), c.lot);
        EXPECT_EQ(valueDiffers(f.LBLSTD(10)), c.fabricRow);
        EXPECT_EQ(valueDiffers(f.LBLMRG(10)), c.fabricRow);
        EXPECT_EQ(differenceNote(panel("SPSTD")), QString::fromUtf8(c.baseNote));
        EXPECT_EQ(differenceNote(panel("SP_MRG")), QString::fromUtf8(c.mergeNote));
        // Nothing else on the panels is marked, and nothing moved.
        for (int element : {8, 9, 11, 15})
            EXPECT_FALSE(valueDiffers(f.LBLSTD(element)) || valueDiffers(f.LBLMRG(element)));
    }

    // The next scan clears every mark, and a marked label gets its own look back.
    tones.clear();
    s.enterRoll(1, QStringLiteral("SAME"));
    EXPECT_EQ(heard(), "+");
    for (QLabel* value : {f.LBLSTD(10), f.LBLMRG(10), f.LBLSTD(12), f.LBLMRG(12)})
        EXPECT_FALSE(valueDiffers(value));
    EXPECT_EQ(f.LBLSTD(10)->palette(), plain);
    EXPECT_EQ(differenceNote(panel("SPSTD")), QString());
    EXPECT_EQ(differenceNote(panel("SP_MRG")), QString());
}

} // namespace
