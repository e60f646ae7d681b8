// Start-up, activation and shutdown of the real station form, in process.
#include "app/StationProgram.h"
#include "station/FunctionButtons.h"
#include "station/StartupTexts.h"
#include "station/StationContext.h"
#include "tests/app/CapturedLog.h"
#include "tests/app/StationFixture.h"
#include "tests/support/RecordingMessageBox.h"
#include "ui/StationForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace StartupTexts;

namespace
{

int endStatus(StationProgram& station)
{
    station.Form_Load();
    return station.endStatus().value_or(-1); // -1: started
}

bool registered(const StationFixture& fixture)
{
    QFile ini(fixture.path(QStringLiteral("odbc.ini")));
    return ini.open(QIODevice::ReadOnly) && ini.readAll().contains("[TALVIX_VIET]");
}

} // namespace

TEST(StationStartup, StartsOnTheIdlePanelWithTheWorkstationDate)
{
    StationFixture fixture;
    // The machine's drivers: the embedded plant is registered through the
    // SQLite3 ODBC driver for the report tools.
    QFile::copy(QStringLiteral("/etc/odbcinst.ini"), fixture.path(QStringLiteral("odbcinst.ini")));
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    ASSERT_EQ(endStatus(station), -1);

    EXPECT_EQ(boxes.count(), 0);
    StationForm& form = station.form();
    EXPECT_TRUE(form.isPanelVisible(form.SP1()));
    for (Panel* hidden : {form.SP2(), form.SPWORKER(), form.SPFAB_MERGE()})
        EXPECT_FALSE(form.isPanelVisible(hidden)) << hidden->objectName().toStdString();
    EXPECT_EQ(form.SPFAB_MERGE()->pos(), QPoint(0, 930 / 15));
    EXPECT_EQ(form.LBLDATE()->text(),
              QDate::currentDate().toString(QStringLiteral("yyyy / MM / dd")));
    EXPECT_EQ(form.LBLDATE1()->text(), QStringLiteral("9999 / 99 / 99"));
    EXPECT_TRUE(registered(fixture));
    EXPECT_EQ(station.context().exitPassword, QStringLiteral("3917"));
}

// Without a configuration it can use, the station ends with a status of its
// own, which the kiosk's unit does not restart; a plant it cannot open ends
// with 1 and is started again.
TEST(StationStartup, FailedInitialisationEndsBeforeRegistrationAndPlacement)
{
    struct Case {
        const char* what;
        void (*spoil)(StationFixture&);
        int status;
    };
    const Case cases[] = {
        {"configuration file missing", [](StationFixture& f) { f.removeConfig(); },
         StationProgram::kNoConfigurationStatus},
        {"configuration file empty",
         [](StationFixture& f) {
             QFile empty(f.path(QStringLiteral("TALVIX_VIET.DAT")));
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         StationProgram::kNoConfigurationStatus},
        {"database file missing",
         [](StationFixture& f) { f.writeConfig(QStringLiteral("nowhere.db")); }, 1},
        {"database file not SQLite",
         [](StationFixture& f) {
             QFile junk(f.path(QStringLiteral("junk.db")));
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write(QByteArray(4096, 'x'));
             junk.close();
             f.writeConfig(QStringLiteral("junk.db"));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationFixture fixture;
        c.spoil(fixture);
        RecordingMessageBox boxes;
        StationProgram station(boxes);
        EXPECT_EQ(endStatus(station), c.status);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, kInitFailedFirst + u'\n' + kInitFailedSecond);
        EXPECT_EQ(boxes.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(boxes.last().title, kTitleError);
        EXPECT_FALSE(registered(fixture));
        // Still at its design place: the panels were never placed.
        EXPECT_EQ(station.form().SPFAB_MERGE()->pos(), QPoint(0, 960 / 15));
    }
}

TEST(StationStartup, AnUnreadableConfigurationIsLoggedWithItsPath)
{
    // A folder where the file should be: unreadable even for root.
    StationFixture fixture;
    fixture.removeConfig();
    const QString config = fixture.path(QStringLiteral("TALVIX_VIET.DAT"));
    ASSERT_TRUE(QDir().mkdir(config));
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    CapturedLog log;
    EXPECT_EQ(endStatus(station), StationProgram::kNoConfigurationStatus);
    const QString logged = log.text();

    // The box keeps the plant's text; the log names the file and the cause.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, kInitFailedFirst + u'\n' + kInitFailedSecond);
    EXPECT_TRUE(logged.contains(
        QStringLiteral("configuration: %1 cannot be read: it is a folder\n").arg(config)))
        << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("initialisation failed: Path/File access error")))
        << qPrintable(logged);
    // The administrator reads what to do, and that the unit waits for it.
    EXPECT_TRUE(logged.contains(
        QStringLiteral("ended: no configuration the station can use in %1; write it with "
                       "rollcheck-config write")
            .arg(config)))
        << qPrintable(logged);
}

TEST(StationStartup, SecondCopyIsRefusedAndTheFirstRunsOn)
{
    StationFixture fixture;
    RecordingMessageBox firstBoxes, secondBoxes;
    StationProgram first(firstBoxes);
    ASSERT_EQ(endStatus(first), -1);

    {
        StationProgram second(secondBoxes);
        EXPECT_EQ(endStatus(second), 1);
    }
    ASSERT_EQ(secondBoxes.count(), 1);
    EXPECT_EQ(secondBoxes.last().text,
              kAlreadyRunningKo + QStringLiteral("\r\n\r\n") + kAlreadyRunningEn);
    EXPECT_EQ(secondBoxes.last().icon, MsgIcon::Information);
    EXPECT_EQ(secondBoxes.last().title, kTitleWarning);
    EXPECT_EQ(firstBoxes.count(), 0);

    // The refused copy leaves the lock to the first: a third is refused too.
    RecordingMessageBox thirdBoxes;
    StationProgram third(thirdBoxes);
    EXPECT_EQ(endStatus(third), 1);
}

TEST(StationStartup, ActivationArmsTheIdleReturnAndExitEndsWithStatusZero)
{
    StationFixture fixture;
    fixture.writeConfig(QStringLiteral("plant.db"), QStringLiteral("2468"));
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    ASSERT_EQ(endStatus(station), -1);
    EXPECT_EQ(station.context().exitPassword, QStringLiteral("2468"));

    station.context().state.counted();
    station.Form_Activate();
    EXPECT_EQ(station.context().state.IdleTime(), 60000);

    station.form().TXTPW()->setText(QStringLiteral("3917"));
    QTest::mouseClick(station.form().cmdEXIT(), Qt::LeftButton); // the default no longer opens it
    EXPECT_EQ(station.endStatus(), std::nullopt);
    station.form().TXTPW()->setText(QStringLiteral("2468"));
    station.form().showPanel(station.form().SP2());
    QTest::mouseClick(station.form().cmdEXIT(), Qt::LeftButton);
    EXPECT_EQ(station.endStatus(), 0) << "the right password must end the program";
    EXPECT_FALSE(station.form().Timer1()->isActive());
}

// The first screen comes up before the controls it does not show (those of
// the hidden panels, the roster grid) are built: they follow once it is
// painted, without anyone asking for them, and are wired as if built first.
TEST(StationStartup, ControlsTheFirstScreenDoesNotShowFollowItsFirstFrame)
{
    StationFixture fixture;
    fixture.writeConfig(QStringLiteral("plant.db"), QStringLiteral("2468"));
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    ASSERT_EQ(endStatus(station), -1);
    StationForm& form = station.form();
    station.showStation();
    EXPECT_TRUE(form.hasDeferredControls()) << "built before the first frame";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.hasDeferredControls(); }, 10000));

    form.showPanel(form.SP2());
    form.TXTPW()->setText(QStringLiteral("2468"));
    QTest::mouseClick(form.cmdEXIT(), Qt::LeftButton);
    EXPECT_EQ(station.endStatus(), 0);
}

// A close from outside (a window manager, the end of the X session) still
// shuts the station down, but not with the Exit button's status 0: the kiosk's
// service starts a station again after any other end.
TEST(StationStartup, ClosingTheWindowAnyOtherWayStillShutsDown)
{
    StationFixture fixture;
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    ASSERT_EQ(endStatus(station), -1);
    QCloseEvent close;
    QCoreApplication::sendEvent(&station.form(), &close);
    ASSERT_TRUE(station.endStatus()) << "closing the window must end the program";
    EXPECT_EQ(*station.endStatus(), kClosedFromOutside);
    EXPECT_NE(*station.endStatus(), 0);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(station.form().Timer1()->isActive());
}

TEST(StationStartup, ASettingItCannotTakeIsLoggedWithWhatItUsesInstead)
{
    StationFixture fixture;
    QFile ini(fixture.path(QStringLiteral("rollcheck.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[sound]\nenabled = maybe\n[print]\ncopies = 12\n");
    ini.close();
    RecordingMessageBox boxes;
    StationProgram station(boxes);
    CapturedLog log;
    ASSERT_EQ(endStatus(station), -1);
    const QString logged = log.text();
    for (const char* line : {"settings: rollcheck.ini: [sound] enabled = maybe is not true or "
                             "false; true is used\n",
                             "settings: rollcheck.ini: [print] copies = 12 is outside 1 to 9; 1 "
                             "is used\n"})
        EXPECT_TRUE(logged.contains(QLatin1String(line))) << line << qPrintable(logged);
}
