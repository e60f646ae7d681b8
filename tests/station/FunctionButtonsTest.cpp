// The team-group buttons, the password panel and the Exit button.
#include "tests/station/RoadFixture.h"
#include "tests/support/StateRoad.h"

#include "db/EmbeddedConnection.h"

#include <QFile>
#include <string>

namespace
{

// Drives the team-group, password and Exit buttons on the fixture's form. The message list, the
// server time text and the connection flag let each test choose what the server does.
class FunctionButtonsTest : public RoadFixture
{
protected:
    // An operator in the middle of a load, with the password panel open on top.
    void loadInProgress()
    {
        // Three workers in team 2060, with button 4 marked, as the colours checked in later tests
        // expect.
        addWorkers(QStringLiteral("2060"), 3);
        selectTeamButton(4);
        form.LBLWORK_CODE()->setText(QStringLiteral("E002"));
        form.LBLWORKER()->setText(QStringLiteral("Worker 02\r\n(E002)"));
        form.TXTTRUCK_NO()->setText(QStringLiteral("29A-123"));
        form.TXTMEG_BARCODE(0)->setEnabled(true);
        form.TXTMEG_BARCODE(0)->setText(QStringLiteral("R240301000001"));
        // A half-typed password, so the tests can see whether the button clears the box.
        form.TXTPW()->setText(QStringLiteral("39"));
        showOnly({form.SPFAB_MERGE(), form.SP2()});
        // A nonzero idle time, so that a reset to 0 by the button shows.
        StateRoad::idleFor(ctx.state, 20000);
    }

    // Back colours of BTN_S 1 to 4, in button order.
    QList<quint32> teamColours() const
    {
        QList<quint32> colours;
        for (int i = 1; i <= 4; ++i)
            colours << backColorValue(form.BTN_S(i));
        return colours;
    }
};

TEST_F(FunctionButtonsTest, TeamGroupButtonStartsTheTeamAfresh)
{
    loadInProgress();
    // 01:15 falls in the Evening shift, so the work date is the day before: 2024/02/29.
    serverText = QStringLiteral("2024-03-01 01:15:00");

    buttons.BTN_S_Click(2);

    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_TRUE(form.TXTMEG_BARCODE(0)->text().isEmpty());
    EXPECT_FALSE(form.TXTMEG_BARCODE(0)->isEnabled());
    EXPECT_TRUE(form.LBLWORK_CODE()->text().isEmpty());
    EXPECT_TRUE(form.LBLWORKER()->text().isEmpty());
    EXPECT_EQ(form.LBLDN()->text(), QStringLiteral("(Evening)"));
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("2024/02/29"));
    EXPECT_EQ(ctx.state.IdleTime(), 0);
    EXPECT_TRUE(form.TXTPW()->text().isEmpty());
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    // Only the pressed button is marked; button 4, marked before, goes back to normal.
    EXPECT_EQ(teamColours(),
              (QList<quint32>{kNormalColor, kSelectedColor, kNormalColor, kNormalColor}));
    // The plant's one work team, whichever button; nobody marked, page 1.
    EXPECT_EQ(form.SS2()->cellText(2, 1), QStringLiteral("Worker 01\r\n(E001)"));
    // The roster starts with no worker marked.
    EXPECT_EQ(form.SS2()->activeCol(), 0);
    // The pressed button's number is also marked among the worker-team buttons, and the one marked
    // before is cleared.
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(2)), kSelectedColor);
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(4)), kNormalColor);
}

// Buttons 1 to 4 all load the same team. The worker of team 2052 never appears, because E002 sits
// in the second cell of the first row.
TEST_F(FunctionButtonsTest, EveryTeamGroupButtonLoadsWorkTeam2060)
{
    addWorkers(QStringLiteral("2060"), 2);
    addWorker(QStringLiteral("2052"), QStringLiteral("X1"), QStringLiteral("Other team"));
    for (qint16 index = 1; index <= 4; ++index) {
        // Empties the roster before each click, so each button's own load is what is checked.
        form.SS2()->setMaxRows(0);
        buttons.BTN_S_Click(index);
        EXPECT_EQ(form.SS2()->cellText(1, 2), QStringLiteral("E002")) << "button " << index;
        EXPECT_EQ(backColorValue(form.BTN_S(index)), kSelectedColor);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(FunctionButtonsTest, NoTimeFromTheServerStopsTheButtonHalfWay)
{
    loadInProgress();
    const QString dateBefore = form.LBLDATE()->text();
    // An empty server text fails conversion with "Type mismatch", which the button reports under
    // its title.
    serverText.clear(); // the server gave no row

    buttons.BTN_S_Click(1);

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.last().text, QStringLiteral("Type mismatch"));
    // Done before the server was asked: stays done.
    EXPECT_FALSE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_TRUE(form.TXTMEG_BARCODE(0)->text().isEmpty());
    EXPECT_TRUE(form.TXTTRUCK_NO()->text().isEmpty());
    EXPECT_TRUE(form.LBLWORK_CODE()->text().isEmpty());
    EXPECT_TRUE(form.LBLWORKER()->text().isEmpty());
    // Not reached.
    EXPECT_EQ(form.LBLDATE()->text(), dateBefore);
    // The steps after the time lookup do not run: the worker panel stays hidden, the password
    // stays, and button 4 keeps its mark.
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_TRUE(form.isPanelVisible(form.SP2()));
    EXPECT_EQ(form.TXTPW()->text(), QStringLiteral("39"));
    EXPECT_EQ(teamColours(),
              (QList<quint32>{kNormalColor, kNormalColor, kNormalColor, kSelectedColor}));
    EXPECT_TRUE(form.SS2()->cellText(2, 1).isEmpty()) << "no roster loaded";
    // A failed time lookup is reported but does not end the program.
    EXPECT_TRUE(endedWith.isEmpty());
}

TEST_F(FunctionButtonsTest, LostConnectionOnTheButtonEndsTheProgram)
{
    loadInProgress();
    // A lost connection is reported and then ends the program with code 1, before any later step.
    connectionLost = true;

    buttons.BTN_S_Click(1);

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().text, QStringLiteral("Connection lost"));
    EXPECT_EQ(endedWith, QList<int>{1});
    // The program ends there: the button's later steps are not done.
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_EQ(form.TXTPW()->text(), QStringLiteral("39"));
    EXPECT_TRUE(form.SS2()->cellText(2, 1).isEmpty()) << "no roster loaded";
}

// The roster the button loads last tells its own failure; the button's
// other steps are done, and the station goes on.
TEST_F(FunctionButtonsTest, ARosterTheDatabaseCannotGiveIsToldAndTheRestIsDone)
{
    loadInProgress();
    // Removing the database file and taking in the file notes at once makes the roster query fail
    // on this click.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("plant.db"))));
    session.Connection().embedded->takeInFileNotes(); // as the watch's thread does a moment later

    buttons.BTN_S_Click(2);

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(messages.last().text.isEmpty());
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_TRUE(form.TXTPW()->text().isEmpty());
    EXPECT_EQ(teamColours(),
              (QList<quint32>{kNormalColor, kSelectedColor, kNormalColor, kNormalColor}));
    // After the failure the roster grid must not be left with repainting suspended.
    EXPECT_FALSE(form.SS2()->repaintSuspended());
    EXPECT_TRUE(endedWith.isEmpty());
}

TEST_F(FunctionButtonsTest, DoubleTouchOpensAndClosesThePasswordPanel)
{
    showOnly({form.SPFAB_MERGE()});
    form.TXTPW()->setText(QStringLiteral("12"));
    // The truck field has the focus before the first double touch.
    ctx.state.truckFieldFocused();
    StateRoad::idleFor(ctx.state, 10000);

    buttons.LBL_DblClick();
    EXPECT_TRUE(form.isPanelVisible(form.SP2()));
    EXPECT_TRUE(form.TXTPW()->text().isEmpty());
    // Opening the panel clears the password box and gives it the focus.
    EXPECT_EQ(form.focusWidget(), form.TXTPW());
    EXPECT_EQ(ctx.state.IdleTime(), 0);

    form.TXTPW()->setText(QStringLiteral("39"));
    // The password box has the focus when the second double touch closes the panel.
    ctx.state.passwordBoxFocused();
    buttons.LBL_DblClick();
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE())) << "the checking panel is seen again";
    EXPECT_TRUE(form.isPanelVisible(form.SP1()));
    EXPECT_TRUE(form.TXTPW()->text().isEmpty());
    // After closing, no box is the keypad's target until one is focused again.
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::Nowhere)
        << "no keypad target until a box has the focus";
}

// One Exit press: the configured password, what was typed, and whether the program should end.
struct ExitCase {
    const char* setting; // the configured exit password
    const char* typed;
    bool ends;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << "password \"" << c.setting << "\", typed \"" << c.typed << '"';
}

class ExitButton : public RoadFixture, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitButton, EndsOnlyWithTheExactPassword)
{
    const ExitCase& c = GetParam();
    // The configured password is taken from the case, so each instance can test its own setting.
    ctx.exitPassword = QString::fromUtf8(c.setting);
    showOnly({form.SPFAB_MERGE(), form.SPWORKER(), form.SP2()});
    form.TXTPW()->setText(QString::fromUtf8(c.typed));
    StateRoad::idleFor(ctx.state, 5000);

    buttons.cmdEXIT_Click();

    EXPECT_EQ(ctx.state.IdleTime(), 0);
    EXPECT_EQ(messages.count(), 0) << "the exit is never reported";
    // On the exact password the form is unloaded once, and nothing else is checked.
    if (c.ends) {
        EXPECT_EQ(unloads, 1);
        return;
    }
    // On any other text, every panel but SP1 is hidden and no unload happens.
    EXPECT_EQ(unloads, 0);
    EXPECT_TRUE(form.isPanelVisible(form.SP1()));
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_FALSE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_EQ(form.TXTPW()->text(), QString::fromUtf8(c.typed)) << "the box keeps its text";
}

// Only an exact match ends the program. A missing or extra digit, a leading blank, or an empty box
// does not, and an empty setting with an empty box does not end it either.
INSTANTIATE_TEST_SUITE_P(
    Passwords, ExitButton,
    ::testing::Values(ExitCase{"3917", "3917", true}, ExitCase{"3917", "3916", false},
                      ExitCase{"3917", "391", false}, ExitCase{"3917", "39170", false},
                      ExitCase{"3917", " 3917", false}, ExitCase{"3917", "", false},
                      ExitCase{"", "", false}, ExitCase{"8024", "8024", true},
                      ExitCase{"8024", "3917", false}),
    // Set_3917_Typed_Space3917: the password is 3917, " 3917" was typed.
    [](const ::testing::TestParamInfo<ExitCase>& info) {
        // Each space becomes "Space" and an empty text becomes "Nothing", so setting "" and typed
        // "" give Set_Nothing_Typed_Nothing.
        const auto spelled = [](const char* text) {
            std::string word;
            for (const char* p = text; *p; ++p)
                word += *p == ' ' ? std::string("Space") : std::string(1, *p);
            return word.empty() ? std::string("Nothing") : word;
        };
        return "Set_" + spelled(info.param.setting) + "_Typed_" + spelled(info.param.typed);
    });

} // namespace
