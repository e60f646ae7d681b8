// The labels written from the server's clock, and the half-second tick.
#include "tests/station/RoadFixture.h"
#include "tests/support/StateRoad.h"

#include "tests/support/ResultAssert.h"

#include "base/StationError.h"
#include "db/ServerClockReader.h"

#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace
{

// What the station writes to its log (standard error) while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~LogCapture()
    {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QString text()
    {
        std::fflush(stderr);
        QFile in(file_.fileName());
        in.open(QIODevice::ReadOnly);
        return QString::fromUtf8(in.readAll());
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

class StationClockTest : public RoadFixture
{
protected:
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            clock.Timer1_Timer();
    }

    QStringList labels() const
    {
        return {form.LBLDN()->text(), form.LBLDATE1()->text(), form.LBLDATE()->text()};
    }
};

TEST_F(StationClockTest, RefreshWritesShiftAndWorkDate)
{
    serverText = QStringLiteral("2024-03-01 01:15:00");
    EXPECT_TRUE(succeeded(clock.RefreshWorkDate()));
    EXPECT_EQ(labels(), (QStringList{"(Evening)", "2024 / 02 / 29", "2024/02/29"}));

    serverText = QStringLiteral("2024-03-01 14:00:00");
    EXPECT_TRUE(succeeded(clock.RefreshWorkDate()));
    EXPECT_EQ(labels(), (QStringList{"(Night)", "2024 / 03 / 01", "2024/03/01"}));
}

TEST_F(StationClockTest, RefreshWithoutADateChangesNoLabel)
{
    ASSERT_TRUE(succeeded(clock.RefreshWorkDate()));
    const QStringList before = labels();
    for (const char* text : {"", "garbage"}) {
        serverText = QString::fromLatin1(text);
        const Result<> refreshed = clock.RefreshWorkDate();
        EXPECT_FALSE(refreshed.ok()) << text;
        EXPECT_EQ(refreshed.error(), QStringLiteral("Type mismatch")) << text;
        EXPECT_EQ(labels(), before);
    }
    EXPECT_EQ(messages.count(), 0) << "the caller reports it";
    EXPECT_FALSE(clock.stopped());
    EXPECT_TRUE(endedWith.isEmpty());
}

TEST_F(StationClockTest, FirstTickAfterActivationIsAnIdleReturn)
{
    // A worker is chosen and a load is on screen under an open worker panel
    // and password panel.
    form.LBLWORK_CODE()->setText(QStringLiteral("E007"));
    form.LBLWORKER()->setText(QStringLiteral("Lan\r\n(E007)"));
    selectTeamButton(3);
    form.TXTPW()->setText(QStringLiteral("39"));
    form.TXTMEG_BARCODE(1)->setText(QStringLiteral("R1"));
    showOnly({form.SPFAB_MERGE(), form.SPWORKER(), form.SP2()});
    form.BTN_S(2)->setVisible(false);
    serverText = QStringLiteral("2024-03-01 06:00:20");
    ctx.state.activated();

    tick();

    EXPECT_EQ(labels(), (QStringList{"(Day)", "2024 / 03 / 01", "2024/03/01"}));
    EXPECT_TRUE(form.isPanelVisible(form.SP1()));
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE())) << "checking stays in front";
    EXPECT_EQ(ctx.state.IdleTime(), 0);
    EXPECT_FALSE(form.BTN_S(2)->isHidden());
    // Left alone.
    EXPECT_EQ(form.LBLWORK_CODE()->text(), QStringLiteral("E007"));
    EXPECT_EQ(form.LBLWORKER()->text(), QStringLiteral("Lan\r\n(E007)"));
    EXPECT_EQ(backColorValue(form.BTN_S(3)), kSelectedColor);
    EXPECT_EQ(form.TXTPW()->text(), QStringLiteral("39"));
    EXPECT_EQ(form.TXTMEG_BARCODE(1)->text(), QStringLiteral("R1"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(StationClockTest, IdleReturnComesAMinuteAfterTheLastKey)
{
    showOnly({form.SP2()});
    ctx.state.counted();
    tick(119);
    EXPECT_EQ(ctx.state.IdleTime(), 59500);
    EXPECT_TRUE(form.isPanelVisible(form.SP2()));

    keypad.BTN_NUM_Click(1); // one tick before the limit
    tick(119);
    EXPECT_TRUE(form.isPanelVisible(form.SP2())) << "the key pushed the idle return off";
    tick();
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    EXPECT_EQ(ctx.state.IdleTime(), 0);
}

TEST_F(StationClockTest, LabelsFollowTheServerOnlyAtTheIdleReturn)
{
    serverText = QStringLiteral("2024-03-01 05:59:50");
    ctx.state.activated();
    tick();
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("2024/02/29"));

    serverText = QStringLiteral("2024-03-01 06:00:20"); // across the boundary, between returns
    tick(119);
    EXPECT_EQ(form.LBLDN()->text(), QStringLiteral("(Evening)"));
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("2024/02/29"));
    tick();
    EXPECT_EQ(form.LBLDN()->text(), QStringLiteral("(Day)"));
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("2024/03/01"));
}

TEST_F(StationClockTest, LostConnectionOnATickEndsTheProgram)
{
    StateRoad::idleFor(ctx.state, 1000);
    connectionLost = true;
    tick();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.last().text, QStringLiteral("Connection lost"));
    EXPECT_EQ(endedWith, QList<int>{1});
    EXPECT_EQ(ctx.state.IdleTime(), 1000);
}

TEST_F(StationClockTest, TicksWhileABoxIsOpenChangeNothing)
{
    // The operator leaves a box open for two minutes over the worker panel.
    showOnly({form.SPWORKER()});
    StateRoad::idleFor(ctx.state, 30000);
    serverText = QStringLiteral("2024-03-01 22:00:00");
    const QStringList before = labels();
    messages.snapshot = [this] {
        tick(240);
        return QString();
    };
    ctx.messages.show(Message{QStringLiteral("a box"), MsgIcon::None, QString()});

    EXPECT_EQ(ctx.state.IdleTime(), 30000);
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_EQ(labels(), before);
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(StationClockTest, LostConnectionStopsTheTicksBeforeItsBox)
{
    form.Timer1()->start();
    connectionLost = true;
    messages.snapshot = [this] {
        // Ticks that would come while the box waits for the operator.
        tick(10);
        return QString::number(form.Timer1()->isActive());
    };
    tick();
    EXPECT_EQ(messages.snapshots, QStringList{"0"}) << "the timer stops before the box";
    EXPECT_EQ(messages.count(), 1) << "no second box onto the first";
    EXPECT_EQ(endedWith, QList<int>{1});
}

// On the plant's SQL Server the tick reads no clock itself: it takes the
// answers of the clock's reader, each stamped with the instant it arrived on a
// monotonic clock, which the test moves. The fixture's own server clock
// (serverText, connectionLost) is the direct read: the tick must not use it.
class FollowedClockTest : public StationClockTest
{
protected:
    FollowedClockTest()
    {
        clock.followServerClock([this] { return nowMs; });
        serverText = QStringLiteral("not the reader's answer");
    }

    void answer(const QString& text, qint64 arrivedAtMs)
    {
        ServerClockReading reading;
        reading.text = text;
        reading.arrivedAtMs = arrivedAtMs;
        clock.serverClockRead(reading);
    }

    qint64 nowMs = 0;
};

TEST_F(FollowedClockTest, BeforeTheFirstAnswerTicksChangeNothing)
{
    LogCapture log;
    connectionLost = true; // a direct read would end the program
    showOnly({form.SPWORKER()});
    ctx.state.activated();
    const QStringList before = labels();
    tick(10);
    EXPECT_EQ(ctx.state.IdleTime(), 60000);
    EXPECT_EQ(labels(), before);
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(endedWith.isEmpty());
    EXPECT_FALSE(log.text().contains(QLatin1String("clock:"))) << log.text().toStdString();

    answer(QStringLiteral("2024-03-01 14:00:00"), nowMs);
    tick();
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER())) << "the idle return that was due";
    EXPECT_EQ(labels(), (QStringList{"(Night)", "2024 / 03 / 01", "2024/03/01"}));
}

// The server's time at the tick is the latest answer plus the time since it
// arrived: across the 06:00 boundary by the monotonic clock alone, and the
// latest answer replacing an earlier one.
TEST_F(FollowedClockTest, TheTickAdvancesTheLatestAnswerByTheTimeSinceItArrived)
{
    const struct {
        const char* name;
        std::vector<std::pair<const char*, qint64>> answers; // text, arrived at (ms)
        qint64 tickAtMs;
        QStringList labels;
    } cases[] = {
        {"just_before_the_boundary",
         {{"2024-03-01 05:59:50", 1000}},
         10999,
         {"(Evening)", "2024 / 02 / 29", "2024/02/29"}},
        {"on_the_boundary",
         {{"2024-03-01 05:59:50", 1000}},
         11000,
         {"(Day)", "2024 / 03 / 01", "2024/03/01"}},
        {"an_hour_later",
         {{"2024-12-31 23:30:00", 0}},
         3600000,
         {"(Evening)", "2024 / 12 / 31", "2024/12/31"}},
        {"the_latest_counts",
         {{"2024-03-01 21:59:59", 500}, {"2024-03-01 22:00:00", 1000}},
         1000,
         {"(Evening)", "2024 / 03 / 01", "2024/03/01"}},
        {"an_earlier_answer_does_not_linger",
         {{"2024-03-01 22:00:00", 500}, {"2024-03-01 13:59:00", 1000}},
         1000,
         {"(Day)", "2024 / 03 / 01", "2024/03/01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [text, at] : c.answers)
            answer(QString::fromLatin1(text), at);
        nowMs = c.tickAtMs;
        ctx.state.activated();
        tick();
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(ctx.state.IdleTime(), 0);
    }
    EXPECT_EQ(messages.count(), 0);
}

// A read that failed outright on the reader's thread is shown by the next
// tick, as one the tick had made itself: the timer stopped, then the box,
// then the end with status 1. Its arrival alone shows nothing.
TEST_F(FollowedClockTest, AReadThatFailedOutrightEndsTheProgramAtTheNextTick)
{
    form.Timer1()->start();
    StateRoad::idleFor(ctx.state, 1000);
    answer(QStringLiteral("2024-03-01 10:00:00"), 0);
    ServerClockReading failed;
    failed.error = std::make_exception_ptr(
        StationError(ErrorNumber::ConnectionLost, QStringLiteral("Connection lost")));
    clock.serverClockRead(failed);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(endedWith.isEmpty());

    messages.snapshot = [this] { return QString::number(form.Timer1()->isActive()); };
    tick();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.last().text, QStringLiteral("Connection lost"));
    EXPECT_EQ(messages.snapshots, QStringList{"0"}) << "the timer stops before the box";
    EXPECT_EQ(endedWith, QList<int>{1});
    EXPECT_EQ(ctx.state.IdleTime(), 1000);
    EXPECT_TRUE(clock.stopped());
}

// The team-group button's refresh still reads the server's clock itself.
TEST_F(FollowedClockTest, TheRefreshReadsTheServersClockItself)
{
    answer(QStringLiteral("2024-03-01 22:30:00"), 0);
    serverText = QStringLiteral("2024-03-02 07:00:00");
    EXPECT_TRUE(succeeded(clock.RefreshWorkDate()));
    EXPECT_EQ(labels(), (QStringList{"(Day)", "2024 / 03 / 02", "2024/03/02"}));
}

// Either clock the tick takes its time from: its own read of the server's
// clock (the embedded engine's road), or the answers of the clock's reader
// (the plant's SQL Server).
class EitherClockTest : public StationClockTest, public ::testing::WithParamInterface<bool>
{
protected:
    EitherClockTest()
    {
        if (GetParam()) {
            clock.followServerClock([] { return qint64(0); });
            serverText = QStringLiteral("not the reader's answer");
        }
    }

    // What the server's clock says from now on.
    void serve(const QString& text)
    {
        if (!GetParam()) {
            serverText = text;
            return;
        }
        ServerClockReading reading;
        reading.text = text;
        clock.serverClockRead(reading);
    }
};

TEST_P(EitherClockTest, OutageSkipsTicksAndIsLoggedOnce)
{
    LogCapture log;
    ctx.state.activated();
    showOnly({form.SPWORKER()});
    const QStringList before = labels();

    serve(QString()); // the server query fails or gives no row
    tick(240);
    serve(QStringLiteral("not a date"));
    tick(10);

    EXPECT_EQ(ctx.state.IdleTime(), 60000) << "skipped ticks count nothing";
    EXPECT_EQ(labels(), before);
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(endedWith.isEmpty()) << "the station keeps running";

    serve(QStringLiteral("2024-03-01 14:00:00")); // the server answers again
    tick();
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER())) << "the idle return that was due";
    EXPECT_EQ(form.LBLDN()->text(), QStringLiteral("(Night)"));
    tick(3);
    EXPECT_EQ(ctx.state.IdleTime(), 1500);

    serve(QString()); // a second outage is logged again, once
    tick(5);

    const QStringList lines = log.text().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("ticks skipped")).size(), 2) << log.text().toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("ticks resume")).size(), 1) << log.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReadOnTheTickOrByTheReader, EitherClockTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ByTheReader" : "OnTheTick";
                         });

} // namespace
