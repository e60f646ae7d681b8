// Where the focus goes on the running station: a scan goes to the field that
// has the focus, so nothing but the station's own rules may move it.
#include "app/StationProgram.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "tests/app/StationFixture.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/StateRoad.h"
#include "ui/StationForm.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

struct RunningStation {
    StationFixture fixture;
    RecordingMessageBox boxes;
    StationProgram station{boxes};

    RunningStation()
    {
        station.Form_Load();
        station.showStation();
        station.form().Timer1()->stop(); // ticks are driven by hand here
        QApplication::setActiveWindow(&station.form());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&station.form()));
    }
    StationForm& form() { return station.form(); }
};

} // namespace

TEST(StationFocus, TouchingALabelOrPanelLeavesTheRollFieldFocused)
{
    RunningStation s;
    StationForm& form = s.form();
    form.showPanel(form.SPFAB_MERGE());
    form.TXTMEG_BARCODE(0)->setEnabled(true);
    form.TXTMEG_BARCODE(0)->setFocus();
    ASSERT_TRUE(form.TXTMEG_BARCODE(0)->hasFocus());

    for (QWidget* touched :
         {static_cast<QWidget*>(form.LBLSTD(12)), static_cast<QWidget*>(form.LBLROLL1()),
          static_cast<QWidget*>(form.Rev_barcode())}) {
        QTest::mouseClick(touched, Qt::LeftButton);
        EXPECT_TRUE(form.TXTMEG_BARCODE(0)->hasFocus()) << touched->objectName().toStdString();
    }
}

TEST(StationFocus, ClosingAPanelThatHeldTheFocusIsNoTouchOfATeamButton)
{
    RunningStation s;
    StationForm& form = s.form();
    StationContext& ctx = s.station.context();
    form.showPanel(form.SPWORKER());
    form.SS2()->setFocus();
    ASSERT_TRUE(form.SS2()->hasFocus());
    StateRoad::idleFor(ctx.state, 30000);
    ctx.state.truckFieldFocused();

    s.station.workers().BTNCLOSE_Click();

    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(form.BTN_S(i)->hasFocus()) << i;
    EXPECT_EQ(ctx.state.IdleTime(), 30000);
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::RollField);
}

// Only a press on a team-group button is the operator's touch. Focus that Qt
// hands the button by itself (activation, a hidden panel, a closed box) must
// neither put off the idle return nor take the keypad's target away.
TEST(StationFocus, FocusQtGivesATeamButtonIsNoTouch)
{
    RunningStation s;
    StationForm& form = s.form();
    StationContext& ctx = s.station.context();
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason,
                                   Qt::TabFocusReason, Qt::PopupFocusReason}) {
        SCOPED_TRACE(int(reason));
        form.Picture1()->setFocus();
        ctx.state.activated();
        ctx.state.truckFieldFocused();
        form.BTN_S(1)->setFocus(reason);
        ASSERT_TRUE(form.BTN_S(1)->hasFocus());
        EXPECT_EQ(ctx.state.IdleTime(), 60000);
        EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::RollField);
    }

    form.Picture1()->setFocus();
    ctx.state.activated();
    ctx.state.truckFieldFocused();
    QTest::mousePress(form.BTN_S(2), Qt::LeftButton);
    EXPECT_TRUE(form.BTN_S(2)->hasFocus());
    EXPECT_EQ(ctx.state.IdleTime(), 0);
    EXPECT_EQ(ctx.state.InputTarget(), KeypadTarget::Nowhere);
    QTest::mouseRelease(form.BTN_S(2), Qt::LeftButton);
}
