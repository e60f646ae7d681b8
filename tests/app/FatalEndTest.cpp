// The one end of the program for an error nothing traps, with the station
// there to show it and without one (before it is made, after it is gone).
#include "base/MessageBox.h"
#include "station/Station.h"
#include "tests/support/RecordingMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace
{

// What the program writes on standard error (its log) while it lives.
class CapturedLog
{
public:
    CapturedLog()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~CapturedLog() { restore(); }
    QString text()
    {
        restore();
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

const auto kLost = [] {
    throw StationError(ErrorNumber::ConnectionLost, QStringLiteral("Connection lost"));
};
const auto kFull = [] { throw std::runtime_error("disk full"); };

TEST(FatalEnd, TheStationShowsItOnceAndEndsWithStatusOne)
{
    RecordingMessageBox boxes;
    Station station(boxes);
    CapturedLog log;

    EXPECT_FALSE(Station::runTrapped(kLost, &station));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Run-time error '3709':\n\nConnection lost"));
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
    EXPECT_EQ(station.endStatus(), 1);

    // The program is ending: a further error is logged, not shown.
    EXPECT_FALSE(Station::runTrapped(kFull, &station));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(station.endStatus(), 1);
    EXPECT_TRUE(Station::runTrapped([] {}, &station));

    const QString logged = log.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("error 3709: Connection lost\n")))
        << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("error 0: disk full\n"))) << qPrintable(logged);
}

TEST(FatalEnd, WithoutAStationItIsLoggedAndTheLoopEndsWithStatusOne)
{
    for (const auto& fault : {std::function<void()>(kLost), std::function<void()>(kFull)}) {
        CapturedLog log;
        bool ranThrough = true;
        QObject context;
        QTimer::singleShot(0, &context, [&] { ranThrough = Station::runTrapped(fault, nullptr); });
        // Bounded: a loop that was not ended fails the test instead of hanging it.
        QTimer::singleShot(60000, &context, [] { QCoreApplication::exit(-1); });
        // The application's own loop, as the program runs it (an end asked
        // for earlier in this test program would stop a nested loop at once).
        EXPECT_EQ(QCoreApplication::exec(), 1);
        EXPECT_FALSE(ranThrough);
        EXPECT_TRUE(log.text().contains(QStringLiteral("error ")));
    }
}

} // namespace
