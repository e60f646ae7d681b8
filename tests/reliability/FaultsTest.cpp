// Faults under a running station: a writer that keeps the lock, a database
// file removed, a file system turned read-only or full, the process killed
// in the middle of a write. The database stays whole, a row is wholly there
// or absent, and each fault ends in a box or in the clear stop, never a hang.
#include "tests/reliability/ServedPlant.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <sys/mount.h>

namespace
{

// The clear stop: the error box with the error's number (logged), then exit
// status 1. The command that met the error may still be answered with it.
bool clearStop(const QString& answer, StationProcess& station)
{
    return (answer.isEmpty() || answer == QLatin1String("box other")) &&
           station.finish(20000) == 1 &&
           station.log().contains(QLatin1String(
               "message icon=critical title=\"TALVIX Roll Check\" text=\"Run-time error"));
}

// Answers a station may give to a write it cannot make: the warning box of a
// failed insert or count, or the clear stop.
bool boxOrClearStop(const QString& answer, StationProcess& station)
{
    return answer == QLatin1String("box W3") || answer == QLatin1String("box W1") ||
           clearStop(answer, station);
}

QString checkRows(const QString& database)
{
    return queryRows(
               database,
               QStringLiteral(
                   "SELECT ROLL_NUM, TRUCK_NO, EMP_CODE FROM MK_CHK_ROLLNUM ORDER BY ROLL_NUM"))
        .join(u',');
}

void openLoad(StationProcess& station, const QString& truck)
{
    ASSERT_EQ(station.command(QStringLiteral("worker"), QStringLiteral("W1")),
              QStringLiteral("accepted"));
    ASSERT_EQ(station.command(QStringLiteral("truck"), truck), QStringLiteral("accepted"));
}

TEST(Faults, AWriterHoldingTheLockPastTheWaitGetsTheWarningAndTheStationGoesOn)
{
    PlantFolder plant(10);
    // A short wait for the lock, so holding it longer takes no long wait here.
    StationProcess station(plant, plant.path(QStringLiteral("run")),
                           {QStringLiteral("--busy-timeout-ms"), QStringLiteral("200")});
    ASSERT_TRUE(station.started());
    openLoad(station, QStringLiteral("T1"));
    ASSERT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(plant.databasePath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO TSL15 (CODE, SNAME) VALUES ('X', 'held')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("box W3"));
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(3)), QStringLiteral("box W3"));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // The lock gone, the same rolls are recorded.
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(3)), QStringLiteral("accepted"));
    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0);
    EXPECT_EQ(
        checkRows(plant.databasePath()),
        QStringList({rollNumber(1), rollNumber(2), rollNumber(3)}).join(QStringLiteral("|T1|W1,")) +
            "|T1|W1");
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    recordFigure(QStringLiteral("lock held past the wait"),
                 QStringLiteral("W3 for each roll, recorded once the lock is gone"));
}

// A station in the middle of a load: truck T1 opened, its first roll accepted.
class FaultsMidLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        process = std::make_unique<StationProcess>(plant, plant.path(QStringLiteral("run")));
        ASSERT_TRUE(process->started());
        openLoad(*process, QStringLiteral("T1"));
        ASSERT_EQ(process->command(QStringLiteral("scan"), rollNumber(1)),
                  QStringLiteral("accepted"));
    }

    PlantFolder plant{10};
    std::unique_ptr<StationProcess> process;
};

TEST_F(FaultsMidLoad, DatabaseFileRemovedEndsTheStationWithTheErrorBox)
{
    StationProcess& station = *process;
    ASSERT_TRUE(QFile::remove(plant.databasePath()));
    const QString answer = station.command(QStringLiteral("scan"), rollNumber(2), 20000);
    EXPECT_TRUE(clearStop(answer, station)) << answer.toStdString() << "\n"
                                            << station.log().toStdString();
    EXPECT_TRUE(station.log().contains(QLatin1String("database connection lost")));
    recordFigure(QStringLiteral("database file removed mid-load"),
                 QStringLiteral("error box, status 1"));
}

// An error that escapes every handler reaches the event loop's edge and ends
// the station the one way: logged once, the error box, status 1.
TEST_F(FaultsMidLoad, AnErrorOutsideTheHandlersEndsTheStationAsOneInsideThem)
{
    StationProcess& station = *process;
    const QString answer = station.command(QStringLiteral("fault"), QStringLiteral("3709"), 20000);
    EXPECT_TRUE(clearStop(answer, station)) << answer.toStdString() << "\n"
                                            << station.log().toStdString();
    const QString log = station.log();
    EXPECT_EQ(log.count(QLatin1String("error 3709: a fault outside the handlers")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QLatin1String("text=\"Run-time error")), 1) << log.toStdString();
    EXPECT_EQ(checkRows(plant.databasePath()), rollNumber(1) + QStringLiteral("|T1|W1"));
}

// Marks files immutable (chattr +i), which refuses writes even through the
// handles a running station holds; undone at the end.
class ImmutableFiles
{
public:
    bool set(const QStringList& files)
    {
        files_ = files;
        return QProcess::execute(QStringLiteral("chattr"),
                                 QStringList{QStringLiteral("+i")} + files) == 0;
    }
    ~ImmutableFiles()
    {
        if (!files_.isEmpty())
            QProcess::execute(QStringLiteral("chattr"), QStringList{QStringLiteral("-i")} + files_);
    }

private:
    QStringList files_;
};

TEST_F(FaultsMidLoad, DatabaseFileMadeReadOnly)
{
    StationProcess& station = *process;
    ImmutableFiles readOnly;
    if (!readOnly.set({plant.databasePath(), plant.databasePath() + QStringLiteral("-wal")}))
        GTEST_SKIP() << "this file system cannot mark files immutable";
    const QString answer = station.command(QStringLiteral("scan"), rollNumber(2), 20000);
    EXPECT_TRUE(boxOrClearStop(answer, station)) << answer.toStdString() << "\n"
                                                 << station.log().toStdString();
    station.kill();
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    EXPECT_EQ(checkRows(plant.databasePath()), rollNumber(1) + QStringLiteral("|T1|W1"));
    recordFigure(QStringLiteral("database file made read-only mid-load"),
                 answer.startsWith(QLatin1String("box W")) ? answer
                                                           : QStringLiteral("error box, status 1"));
}

// A small file system of its own, so it can be filled.
// Needs the right to mount (root); skipped otherwise.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const char* size)
    {
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                           (QByteArray("size=") + size + ",mode=0700").constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

TEST(Faults, DiskFullWhileARowIsWritten)
{
    SmallFileSystem fs("4m");
    if (!fs.mounted())
        GTEST_SKIP() << "no right to mount a file system of its own";
    PlantFolder plant(200, fs.path());
    StationProcess station(plant, fs.path() + QStringLiteral("/run"));
    ASSERT_TRUE(station.started());
    openLoad(station, QStringLiteral("T1"));
    ASSERT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));

    // Fill what is left of the disk.
    QFile filler(fs.path() + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    QStringList answers;
    int n = 2;
    // Each row needs a little room: some may still fit in the pages the
    // file has; the write that finds none is refused.
    for (; n <= 200; ++n) {
        const QString answer = station.command(QStringLiteral("scan"), rollNumber(n), 20000);
        if (answer == QLatin1String("accepted"))
            continue;
        answers << (answer.isEmpty() ? QStringLiteral("stop") : answer);
        EXPECT_TRUE(boxOrClearStop(answer, station)) << answer.toStdString() << "\n"
                                                     << station.log().toStdString();
        break;
    }
    ASSERT_LE(n, 200) << "the disk never filled";
    const QString full = rollNumber(n);
    station.kill();
    QFile::remove(fs.path() + QStringLiteral("/filler"));

    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    EXPECT_TRUE(
        queryRows(plant.databasePath(),
                  QStringLiteral("SELECT 1 FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'").arg(full))
            .isEmpty());
    EXPECT_EQ(
        queryRows(
            plant.databasePath(),
            QStringLiteral(
                "SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = 'T1' AND EMP_CODE = 'W1'")),
        QStringList{QString::number(n - 1)});

    // With room again, a new station records the refused roll.
    StationProcess again(plant, fs.path() + QStringLiteral("/run"));
    ASSERT_TRUE(again.started()) << again.log().toStdString();
    openLoad(again, QStringLiteral("T2"));
    EXPECT_EQ(again.command(QStringLiteral("scan"), full), QStringLiteral("accepted"));
    recordFigure(QStringLiteral("disk full while a row is written"),
                 answers.join(u' ').startsWith(QLatin1String("box W"))
                     ? answers.join(u' ')
                     : QStringLiteral("error box, status 1"));
}

// The station killed at random moments while it scans, on each engine: on
// the embedded one in the middle of its own write to the file, on the served
// plant with the server in the middle of the killed station's request or
// transaction when its connection goes.
class StationKilled : public ::testing::TestWithParam<Engine>
{
};

TEST_P(StationKilled, InTheMiddleOfWritesTheDatabaseStaysWhole)
{
    const Engine engine = GetParam();
    const int kills = soakRun() ? 100 : 20;
    const int perRound = 25;
    ServedPlant served(kills * perRound, engine, kPlantBounds);
    ASSERT_EQ(served.startError(), QString());
    const PlantFolder& plant = served.folder;
    std::mt19937 random(4242);
    QStringList acknowledged;
    int next = 1;
    int restartsRefused = 0;
    for (int round = 0; round < kills; ++round) {
        // The same runtime folder every time: the killed station's lock must
        // not keep the next one out.
        StationProcess station(plant, plant.path(QStringLiteral("run")));
        if (!station.started()) {
            ++restartsRefused;
            ADD_FAILURE() << "round " << round << ": " << station.log().toStdString();
            continue;
        }
        const QString truck = QStringLiteral("K%1").arg(round);
        station.send(QStringLiteral("worker"), QStringLiteral("W1"));
        station.send(QStringLiteral("truck"), truck);
        QStringList sent;
        for (int i = 0; i < perRound; ++i) {
            sent << rollNumber(next++);
            station.send(QStringLiteral("scan"), sent.last());
        }
        ASSERT_EQ(station.reply(), QStringLiteral("accepted")) << station.log().toStdString();
        ASSERT_EQ(station.reply(), QStringLiteral("accepted")) << station.log().toStdString();
        // Wait for a random number of answers, then kill at a random moment
        // of the scans still running.
        const int answers = int(random() % perRound);
        for (int i = 0; i < answers; ++i) {
            ASSERT_EQ(station.reply(), QStringLiteral("accepted"))
                << "round " << round << ", roll " << sent[i].toStdString() << "\n"
                << station.log().toStdString();
            acknowledged << sent[i];
        }
        QThread::usleep(random() % 3000);
        station.kill();

        const QString integrity = integrityOf(plant.databasePath());
        ASSERT_EQ(integrity, QStringLiteral("ok")) << "round " << round;
    }
    // Every row is whole; no row the station reported as recorded is lost.
    const QStringList broken = queryRows(
        plant.databasePath(),
        QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM WHERE NOT (length(ROLL_NUM) = 13"
                       " AND CHK_DATE LIKE '____/__/__' AND TRUCK_NO LIKE 'K%' AND EMP_CODE = 'W1'"
                       " AND CHULHA_CHK = 'N' AND INS_DATE IS NOT NULL)"));
    EXPECT_EQ(broken, QStringList());
    const QStringList rows =
        queryRows(plant.databasePath(), QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM"));
    int lost = 0;
    for (const QString& roll : acknowledged)
        lost += rows.contains(roll) ? 0 : 1;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(restartsRefused, 0);
    recordFigure(figurePrefix(engine) + QStringLiteral("kills mid-write"), QString::number(kills));
    recordFigure(figurePrefix(engine) + QStringLiteral("integrity_check ok after each kill"),
                 QStringLiteral("%1 / %1").arg(kills));
    recordFigure(
        figurePrefix(engine) + QStringLiteral("rows acknowledged / lost / broken"),
        QStringLiteral("%1 / %2 / %3").arg(acknowledged.size()).arg(lost).arg(broken.size()));
    recordFigure(figurePrefix(engine) + QStringLiteral("rows present after kills"),
                 QString::number(rows.size()));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StationKilled,
                         ::testing::Values(Engine::Embedded, Engine::FreeTds),
                         [](const auto& info) { return engineName(info.param); });

} // namespace
