// Where a keypad key goes and how it edits the password box or a roll field.
#include "tests/station/RoadFixture.h"
#include "tests/support/StateRoad.h"

#include <cctype>

namespace
{

// Key chooses the keypad handler that a case drives: Letter calls BTN_STR_Click and Number calls
// BTN_NUM_Click, each with the case's index.
enum class Key { Letter, Number };
// setScreen turns each Screen into one showOnly call. In the two "Over" values the checking panel
// is listed first and the other panel second, so the other panel is shown last; the table's case
// names call that panel the one in front.
enum class Screen { Idle, Worker, Password, Checking, WorkerOverChecking, PasswordOverChecking };

// KeyCase holds one row of kCases: the panels on screen, where the keypad is aimed, the field
// texts before the key, the key itself, and the texts expected afterwards. EditsOnlyTheTargetBox
// reads every field of it.
struct KeyCase {
    const char* name;
    Screen screen;
    KeypadTarget target; // InputTarget when the key is pressed
    qint16 activeIndex;  // ActiveBarcodeIndex
    Key key;
    // index is the key's number as the click handler takes it. The table relies on letter 0 giving
    // "A", letter 25 "Z" and letter 26 DELETE, and on number 0..9 giving the digit, 10 "-", 11 "."
    // and 12 the arrow.
    qint16 index;
    QString password;     // TXTPW before
    QString roll0, roll1; // TXTMEG_BARCODE(0), (1) before
    // When true, both roll fields are opened through StateRoad before rolls.showOpenInputs runs.
    // When false, the fields stay as the fixture leaves them, and the "disabled roll field" case
    // expects them unedited.
    bool rollsEnabled;
    // after
    QString expPassword, expRoll0, expRoll1;
    // submitted is the index of the roll field whose text a message box must catch. -1 expects no
    // box at all and compares both fields directly.
    int submitted; // -1 none, else the roll field submitted
};

// These are short aliases so each table row fits on one line.
constexpr KeypadTarget PW = KeypadTarget::PasswordBox;
constexpr KeypadTarget ROLL = KeypadTarget::RollField;
constexpr KeypadTarget NONE = KeypadTarget::Nowhere;
// R12 and R13 have 12 and 13 characters. Typing the 13th character with a number key submits the
// field, as in R12 + "3" = R13 with no Enter pressed, while a letter as the 13th character waits.
const QString R12 = QStringLiteral("123456789012");
const QString R13 = QStringLiteral("1234567890123");

// clang-format off
const KeyCase kCases[] = {
    {"idle screen: keys do nothing", Screen::Idle, PW, 0, Key::Number, 1, "7", "", "", true, "7", "", "", -1},
    {"worker panel alone: keys do nothing", Screen::Worker, ROLL, 0, Key::Number, 1, "", "AB", "", true, "", "AB", "", -1},
    {"letter to the password, blanks trimmed", Screen::Password, PW, 0, Key::Letter, 0, " 39 ", "X", "", true, "39A", "X", "", -1},
    {"Z is the last letter", Screen::Password, PW, 0, Key::Letter, 25, "", "", "", true, "Z", "", "", -1},
    {"DELETE empties the password", Screen::Password, PW, 0, Key::Letter, 26, "391", "", "", true, "", "", "", -1},
    {"arrow empties the password", Screen::Password, PW, 0, Key::Number, 12, "391", "", "", true, "", "", "", -1},
    {"digit, minus and dot to the password", Screen::Password, PW, 0, Key::Number, 10, "39", "", "", true, "39-", "", "", -1},
    {"password box over the checking panel", Screen::PasswordOverChecking, PW, 0, Key::Number, 7, "391", "AB", "", true, "3917", "AB", "", -1},
    {"digit to the base roll", Screen::Checking, ROLL, 0, Key::Number, 5, "", "AB ", "", true, "", "AB5", "", -1},
    {"letter to the merge roll", Screen::Checking, ROLL, 1, Key::Letter, 2, "", "AB", "K1", true, "", "AB", "K1C", -1},
    {"blanks around go, blanks inside stay", Screen::Checking, ROLL, 0, Key::Number, 1, "", " A B ", "", true, "", "A B1", "", -1},
    {"DELETE empties the roll field", Screen::Checking, ROLL, 0, Key::Letter, 26, "", "ABC", "", true, "", "", "", -1},
    {"arrow removes the last character", Screen::Checking, ROLL, 0, Key::Number, 12, "", "ABC  ", "", true, "", "AB", "", -1},
    {"arrow on blanks leaves the field empty", Screen::Checking, ROLL, 0, Key::Number, 12, "", "   ", "", true, "", "", "", -1},
    {"arrow on an empty field", Screen::Checking, ROLL, 1, Key::Number, 12, "", "AB", "", true, "", "AB", "", -1},
    {"13th character on a number key submits", Screen::Checking, ROLL, 0, Key::Number, 3, "", R12, "", true, "", R13, "", 0},
    {"13th character a dot submits", Screen::Checking, ROLL, 1, Key::Number, 11, "", "AB", R12, true, "", "AB", R12 + ".", 1},
    {"13th character on a letter waits for Enter", Screen::Checking, ROLL, 0, Key::Letter, 0, "", R12, "", true, "", R12 + "A", "", -1},
    {"a 14th character is cut, same number again", Screen::Checking, ROLL, 0, Key::Number, 4, "", R13, "", true, "", R13, "", 0},
    {"worker panel in front: the roll field behind", Screen::WorkerOverChecking, ROLL, 0, Key::Number, 9, "", "AB", "", true, "", "AB9", "", -1},
    {"disabled roll field: nothing edited", Screen::Checking, ROLL, 0, Key::Number, 5, "", "AB", "CD", false, "", "AB", "CD", -1},
    {"password target on a hidden panel: nothing edited", Screen::Checking, PW, 0, Key::Number, 5, "39", "AB", "CD", true, "39", "AB", "CD", -1},
    {"roll target behind a hidden checking panel", Screen::Password, ROLL, 0, Key::Letter, 0, "39", "AB", "", true, "39", "AB", "", -1},
    {"no target: nothing edited", Screen::PasswordOverChecking, NONE, 0, Key::Number, 5, "39", "AB", "", true, "39", "AB", "", -1},
    {"no target over the checking panel: nothing edited", Screen::Checking, NONE, 0, Key::Number, 5, "", "AB", "", true, "", "AB", "", -1},
};
// clang-format on

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// This fixture runs EditsOnlyTheTargetBox once for every KeyCase, on RoadFixture's real form and
// database.
class KeypadRouting : public RoadFixture, public ::testing::WithParamInterface<KeyCase>
{
protected:
    // The Screen value picks which panels showOnly leaves visible; every other panel is hidden
    // first.
    void setScreen(Screen screen)
    {
        switch (screen) {
        case Screen::Idle:
            showOnly({});
            break;
        case Screen::Worker:
            showOnly({form.SPWORKER()});
            break;
        case Screen::Password:
            showOnly({form.SP2()});
            break;
        case Screen::Checking:
            showOnly({form.SPFAB_MERGE()});
            break;
        case Screen::WorkerOverChecking:
            showOnly({form.SPFAB_MERGE(), form.SPWORKER()});
            break;
        case Screen::PasswordOverChecking:
            showOnly({form.SPFAB_MERGE(), form.SP2()});
            break;
        }
    }
    // The keypad's target as the focus handlers leave it, the roll field
    // that last had the focus being the given one.
    void aim(KeypadTarget target, qint16 rollIndex)
    {
        // rollFieldFocused runs for every target, so ActiveBarcodeIndex holds the case's index
        // even when the target ends up as the password box or nowhere. The later call then
        // overrides only the target. The RollField target relies on this call alone.
        ctx.state.rollFieldFocused(rollIndex);
        if (target == KeypadTarget::PasswordBox)
            ctx.state.passwordBoxFocused();
        else if (target == KeypadTarget::Nowhere)
            ctx.state.keypadReleased();
    }
};

// The test fills the fields, opens the roll fields if the case asks for it, aims the keypad and
// presses one key. It then checks that only the targeted box changed, that the target stayed put
// and that the idle clock was reset.
TEST_P(KeypadRouting, EditsOnlyTheTargetBox)
{
    const KeyCase& c = GetParam();
    setScreen(c.screen);
    // The texts are set before the keypad is aimed, so no handler sees them empty.
    form.TXTPW()->setText(c.password);
    form.TXTMEG_BARCODE(0)->setText(c.roll0);
    form.TXTMEG_BARCODE(1)->setText(c.roll1);
    if (c.rollsEnabled)
        StateRoad::openBothRollFields(ctx.state);
    rolls.showOpenInputs();
    form.TXTTRUCK_NO()->setText(QStringLiteral("29A-123"));
    aim(c.target, c.activeIndex);
    StateRoad::idleFor(ctx.state, 30000);
    // What the roll field held at the moment a roll number went in.
    messages.snapshot = [this, c] { return form.TXTMEG_BARCODE(c.activeIndex)->text(); };

    // Letter keys and number keys go through different handlers, with the same index numbering per
    // kind.
    if (c.key == Key::Letter)
        keypad.BTN_STR_Click(c.index);
    else
        keypad.BTN_NUM_Click(c.index);

    EXPECT_EQ(ctx.state.IdleTime(), 0) << "every key is a counted action";
    EXPECT_EQ(ctx.state.InputTarget(), c.target) << "a key never moves the target";
    EXPECT_EQ(form.TXTPW()->text(), c.expPassword);
    EXPECT_EQ(form.TXTTRUCK_NO()->text(), QStringLiteral("29A-123"));
    // When a submission is expected, the field is not compared after the key. The lookup that
    // follows may already have changed it, so the snapshot taken at the first box is compared
    // instead.
    if (c.submitted < 0) {
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(form.TXTMEG_BARCODE(0)->text(), c.expRoll0);
        EXPECT_EQ(form.TXTMEG_BARCODE(1)->text(), c.expRoll1);
    } else {
        // The roll lookup answers every submitted number with one box at least
        // (an empty plant database knows no roll).
        ASSERT_GE(messages.count(), 1) << "the roll number was not submitted";
        // The first snapshot is the active roll field's text at the moment the first box appeared,
        // that is, what was submitted. For the "14th character is cut" case this is R13, not R13 +
        // "4".
        EXPECT_EQ(messages.snapshots.first(), c.submitted == 0 ? c.expRoll0 : c.expRoll1);
        // The field that was not submitted must be untouched: with submitted 0, field 1 is
        // compared with expRoll1, and with submitted 1, field 0 is compared with expRoll0.
        EXPECT_EQ(form.TXTMEG_BARCODE(1 - c.submitted)->text(),
                  c.submitted == 0 ? c.expRoll1 : c.expRoll0);
    }
}

// Each case name becomes the test name with every character that is not a letter or digit turned
// into '_', for example "Z is the last letter" becomes "Z_is_the_last_letter".
INSTANTIATE_TEST_SUITE_P(Keys, KeypadRouting, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

using Keypad_ = RoadFixture;

// A key pressed while another box has the focus writes into the target box and moves the focus
// there, first for the merge roll field and then for the password box.
TEST_F(Keypad_, KeyHandsTheFocusToTheTargetBox)
{
    showOnly({form.SPFAB_MERGE()});
    // The field is enabled first, because a disabled widget cannot take the focus.
    form.TXTMEG_BARCODE(1)->setEnabled(true);
    keypad.TXTMEG_BARCODE_GotFocus(1);
    // The truck field takes the focus; keys still edit the merge roll field.
    form.TXTTRUCK_NO()->setEnabled(true);
    form.TXTTRUCK_NO()->setFocus();
    keypad.TXTTRUCK_NO_GotFocus();
    // When the truck field gets the focus, the roll index chosen earlier is kept, so the key that
    // follows edits roll field 1.
    EXPECT_EQ(ctx.state.ActiveBarcodeIndex(), 1);

    keypad.BTN_NUM_Click(7);
    EXPECT_EQ(form.TXTMEG_BARCODE(1)->text(), QStringLiteral("7"));
    EXPECT_EQ(form.focusWidget(), form.TXTMEG_BARCODE(1));

    // Only the password panel is shown before the password box is aimed and a key pressed.
    showOnly({form.SP2()});
    keypad.TXTPW_GotFocus();
    keypad.BTN_STR_Click(1);
    EXPECT_EQ(form.TXTPW()->text(), QStringLiteral("B"));
    EXPECT_EQ(form.focusWidget(), form.TXTPW());
}

// Each focus handler is traced in turn: the roll-field handler, the password handler, a team
// button and the truck field. The roll index survives every step, and the team button both
// releases the keypad and counts as activity.
TEST_F(Keypad_, FocusHandlersSetTheTarget)
{
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::Nowhere) << "no target at start";
    EXPECT_EQ(ctx.state.ActiveBarcodeIndex(), 0);

    keypad.TXTMEG_BARCODE_GotFocus(1);
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::RollField);
    EXPECT_EQ(ctx.state.ActiveBarcodeIndex(), 1);

    keypad.TXTPW_GotFocus();
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::PasswordBox);
    EXPECT_EQ(ctx.state.ActiveBarcodeIndex(), 1) << "kept for the whole run";

    StateRoad::idleFor(ctx.state, 40000);
    keypad.BTN_S_GotFocus(2);
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::Nowhere);
    EXPECT_EQ(ctx.state.IdleTime(), 0);

    // The truck field's handler aims the keypad back at the roll fields, at the index last used
    // (1), not at 0.
    keypad.TXTTRUCK_NO_GotFocus();
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::RollField);
    EXPECT_EQ(ctx.state.ActiveBarcodeIndex(), 1);
}

// A 13-digit roll typed key by key must be submitted exactly once, after the last key, with all 13
// digits in the field.
TEST_F(Keypad_, ThirteenDigitsTypedOneByOneGoInOnceAtTheLast)
{
    showOnly({form.SPFAB_MERGE()});
    // The station is put in the state a worker choice and a truck entry leave, and only then does
    // rolls.showOpenInputs apply it to the form.
    StateRoad::chooseWorker(ctx.state);
    ctx.state.truckEntered();
    rolls.showOpenInputs();
    keypad.TXTMEG_BARCODE_GotFocus(0);
    messages.snapshot = [this] { return form.TXTMEG_BARCODE(0)->text(); };
    // The loop checks before each click that no box has appeared yet, so an early submission fails
    // at the key that caused it. digitValue maps each character to the number key of the same
    // index.
    for (QChar digit : QStringLiteral("2403011234567")) {
        EXPECT_EQ(messages.count(), 0) << "submitted before the 13th character";
        keypad.BTN_NUM_Click(qint16(digit.digitValue()));
    }
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.snapshots.first(), QStringLiteral("2403011234567"));
}

} // namespace
