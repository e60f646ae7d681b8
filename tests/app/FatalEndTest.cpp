// The one end of the program for an error nothing traps, with the station
// there to show it and without one (before it is made, after it is gone).
#include "app/StationProgram.h"
#include "base/MessageBox.h"
#include "config/PlantSession.h"
#include "station/Station.h"
#include "tests/app/CapturedLog.h"
#include "tests/support/RecordingMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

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

// What the start-up reads again from the configuration file once the session
// is open, with the file gone or unreadable by then: the end the station has
// always shown for it, its number and the platform's text.
TEST(FatalEnd, AConfigurationFileTheStartUpCannotReadAgainEndsWithItsNumber)
{
    struct Case {
        const char* what;
        bool folderInItsPlace;
        const char* shown;
    };
    const Case cases[] = {
        {"file missing", false, "Run-time error '53':\n\nFile not found"},
        {"a folder in its place", true, "Run-time error '75':\n\nPath/File access error"},
    };
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"exit password", [] { configurationOrEnd(ReadExitPassword()); }},
        {"data source", [] { configurationOrEnd(RegisterDataSource()); }},
    };
    const bool dirWasSet = qEnvironmentVariableIsSet("STATION_SYSTEM_DIR");
    const QByteArray savedDir = qgetenv("STATION_SYSTEM_DIR");
    for (const Case& c : cases) {
        for (const auto& [read, step] : reads) {
            SCOPED_TRACE(std::string(c.what) + ", " + read);
            QTemporaryDir dir;
            qputenv("STATION_SYSTEM_DIR", dir.path().toUtf8());
            if (c.folderInItsPlace) {
                ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("TALVIX_VIET.DAT")));
            }
            RecordingMessageBox boxes;
            Station station(boxes);

            EXPECT_FALSE(Station::runTrapped(step, &station));

            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.shown));
            EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
            EXPECT_EQ(station.endStatus(), 1);
        }
    }
    if (!dirWasSet)
        qunsetenv("STATION_SYSTEM_DIR");
    else
        qputenv("STATION_SYSTEM_DIR", savedDir);
}

} // namespace
