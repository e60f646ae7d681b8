// A reader that keeps its read open while the station records rolls: a day's
// report, a support tool's query. The station puts the plant file in WAL mode
// when it opens it, whatever mode the file came in, so a reader of any length
// neither holds up nor fails a scan's commit. Where the file cannot be put in
// WAL mode the commit may meet the reader's lock: the roll then gets the lock
// answer and is recorded when scanned again; the station never ends for it.
#include "tests/reliability/ReliabilitySupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sqlite3.h>

namespace
{

// A connection of its own that opens a read transaction and keeps it until
// end(): in WAL mode a snapshot of the file, in rollback-journal mode a
// shared lock on it.
class HeldRead
{
public:
    explicit HeldRead(const QString& database)
    {
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            return;
        held_ =
            sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK && checkRows() >= 0;
    }
    ~HeldRead()
    {
        end();
        sqlite3_close(db_);
    }
    bool held() const { return held_; }
    // The check rows as the held read sees them; -1 on a failure.
    int checkRows()
    {
        sqlite3_stmt* stmt = nullptr;
        int rows = -1;
        if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM MK_CHK_ROLLNUM", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            rows = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return rows;
    }
    void end()
    {
        if (held_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

void openLoad(StationProcess& station, const QString& truck)
{
    ASSERT_EQ(station.command(QStringLiteral("worker"), QStringLiteral("W1")),
              QStringLiteral("accepted"));
    ASSERT_EQ(station.command(QStringLiteral("truck"), truck), QStringLiteral("accepted"));
}

QString recorded(const QString& database, const QString& roll)
{
    return queryRows(database,
                     QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'")
                         .arg(roll))
        .join(u',');
}

struct FileMode {
    const char* name;
    PlantFolder::Journal journal;
    const char* logLine; // what the station says of the mode at its start; empty: nothing
};

void PrintTo(const FileMode& mode, std::ostream* os)
{
    *os << "a file made in " << mode.name << " mode";
}

class LongReader : public ::testing::TestWithParam<FileMode>
{
};

// The station keeps its own wait for a lock (five seconds). The reader is
// held until the station has answered: a commit that waited for the reader
// would answer only after that wait, with the lock answer, or end the station.
TEST_P(LongReader, AReaderHoldingItsReadNeverHoldsUpTheStationsCommit)
{
    const FileMode& mode = GetParam();
    PlantFolder plant(10, QString(), mode.journal);
    StationProcess station(plant, plant.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    EXPECT_EQ(journalModeOf(plant.databasePath()), QStringLiteral("wal"));
    openLoad(station, QStringLiteral("T1"));
    ASSERT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));

    HeldRead reader(plant.databasePath());
    ASSERT_TRUE(reader.held());
    ASSERT_EQ(reader.checkRows(), 1);
    const QStringList answers = {station.command(QStringLiteral("scan"), rollNumber(2)),
                                 station.command(QStringLiteral("scan"), rollNumber(3))};
    EXPECT_EQ(answers, QStringList({QStringLiteral("accepted"), QStringLiteral("accepted")}));
    // Still the reader's own snapshot: it was open all along.
    EXPECT_EQ(reader.checkRows(), 1);
    reader.end();

    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0) << station.log().toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(recorded(plant.databasePath(), rollNumber(n)), QStringLiteral("1"));
    const QString log = station.log();
    if (*mode.logLine) {
        EXPECT_EQ(log.count(QLatin1String(mode.logLine)), 1) << log.toStdString();
    }
    EXPECT_FALSE(log.contains(QLatin1String("journal mode stays"))) << log.toStdString();
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    recordFigure(
        QStringLiteral("reader held through scans, file made in %1 mode")
            .arg(QLatin1String(mode.name)),
        QStringLiteral("answered while it read: %1").arg(answers.join(QStringLiteral(", "))));
}

INSTANTIATE_TEST_SUITE_P(
    FileMadeIn, LongReader,
    ::testing::Values(FileMode{"rollback-journal", PlantFolder::Journal::Rollback,
                               "database: journal mode set to wal (was delete)"},
                      FileMode{"WAL", PlantFolder::Journal::Wal, ""}),
    [](const ::testing::TestParamInfo<FileMode>& info) {
        return info.param.journal == PlantFolder::Journal::Wal ? std::string("Wal")
                                                               : std::string("RollbackJournal");
    });

// A reader holding its read when the station starts keeps the file out of WAL
// mode: the station says why and goes on. A commit that then meets a reader's
// lock past the wait gives the lock answer for that roll, nothing is written,
// and the same roll scanned once the reader is gone is recorded.
TEST(LongReaderBeforeTheStart, TheFileStaysInItsModeAndACommitThatMeetsTheLockGetsTheLockAnswer)
{
    PlantFolder plant(10, QString(), PlantFolder::Journal::Rollback);
    // A short wait for the lock, so meeting it takes no long wait here.
    const QStringList shortWait = {QStringLiteral("--busy-timeout-ms"), QStringLiteral("200")};
    auto early = std::make_unique<HeldRead>(plant.databasePath());
    ASSERT_TRUE(early->held());
    StationProcess station(plant, plant.path(QStringLiteral("run")), shortWait);
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    early.reset();
    EXPECT_EQ(journalModeOf(plant.databasePath()), QStringLiteral("delete"));
    EXPECT_TRUE(station.log().contains(
        QLatin1String("database: journal mode stays delete: WAL cannot be used here: ")))
        << station.log().toStdString();
    openLoad(station, QStringLiteral("T1"));
    ASSERT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));

    HeldRead reader(plant.databasePath());
    ASSERT_TRUE(reader.held());
    const QStringList answers = {station.command(QStringLiteral("scan"), rollNumber(2)),
                                 station.command(QStringLiteral("scan"), rollNumber(3))};
    EXPECT_EQ(answers, QStringList({QStringLiteral("box W3"), QStringLiteral("box W3")}));
    EXPECT_TRUE(station.running());
    reader.end();
    EXPECT_EQ(recorded(plant.databasePath(), rollNumber(2)), QStringLiteral("0"));

    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(3)), QStringLiteral("accepted"));
    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0) << station.log().toStdString();
    EXPECT_TRUE(station.log().contains(QLatin1String("CommitTrans failed: database is locked")))
        << station.log().toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(recorded(plant.databasePath(), rollNumber(n)), QStringLiteral("1"));
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    recordFigure(QStringLiteral("reader held past the wait, file kept in rollback-journal mode"),
                 QStringLiteral("%1; recorded once the reader is gone")
                     .arg(answers.join(QStringLiteral(", "))));
}

// A day's report over a large plant while a station scans a load. The
// station's wait for a lock is short here, so a commit the report held up
// would be answered with the lock answer: every scan is accepted, none is
// lost, and the report's totals are those of one moment between the first
// scan and the last.
TEST(LongReaderReport, ADayReportOverALargePlantWhileScansGoOn)
{
    const int dayRolls = soakRun() ? 400000 : 100000;
    const int scans = 200;
    PlantFolder plant(scans + dayRolls, QString(), PlantFolder::Journal::Rollback);
    StationProcess station(plant, plant.path(QStringLiteral("run")),
                           {QStringLiteral("--busy-timeout-ms"), QStringLiteral("200")});
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    openLoad(station, QStringLiteral("T1"));
    ASSERT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));
    const QStringList workDate =
        queryRows(plant.databasePath(),
                  QStringLiteral("SELECT CHK_DATE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'")
                      .arg(rollNumber(1)));
    ASSERT_EQ(workDate.size(), 1);

    // The rest of a busy day, checked onto forty other trucks by the eight workers.
    const QStringList filled = queryRows(
        plant.databasePath(),
        QStringLiteral("INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                       "CHULHA_CHK, INS_DATE) SELECT ROLL_NUM, '%1', 'B' || (rowid % 40), "
                       "'W' || (1 + rowid % 8), 'N', replace('%1', '/', '-') || ' 10:00:00' "
                       "FROM MK_DAYMAKE WHERE ROLL_NUM > '%2'")
            .arg(workDate.first(), rollNumber(scans)));
    ASSERT_EQ(filled, QStringList());

    QProcess report;
    report.setProcessEnvironment(plant.environment(plant.path(QStringLiteral("report-run"))));
    const QString csv = plant.path(QStringLiteral("day.csv"));
    report.start(binDir() + QStringLiteral("/rollcheck-report"),
                 {QStringLiteral("day"), QStringLiteral("--date"), workDate.first(),
                  QStringLiteral("--csv"), csv, QStringLiteral("--dir"), plant.path()});
    ASSERT_TRUE(report.waitForStarted(30000));
    for (int n = 2; n <= scans; ++n)
        station.send(QStringLiteral("scan"), rollNumber(n));
    QStringList refused;
    for (int n = 2; n <= scans; ++n) {
        const QString answer = station.reply();
        if (answer != QLatin1String("accepted"))
            refused << QStringLiteral("%1: %2").arg(rollNumber(n), answer);
    }
    const bool reportStillReading = report.state() != QProcess::NotRunning;
    ASSERT_TRUE(report.waitForFinished(120000));
    EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
    EXPECT_EQ(refused, QStringList());

    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0) << station.log().toStdString();
    EXPECT_EQ(
        queryRows(plant.databasePath(),
                  QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = 'T1'")),
        QStringList{QString::number(scans)});

    // The report's grand total: the rolls of one snapshot.
    QFile sheet(csv);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = sheet.readAll().split('\n');
    qint64 reported = -1;
    for (const QByteArray& line : lines)
        if (line.contains(",total,"))
            reported = line.split(',').value(4).toLongLong();
    EXPECT_GE(reported, dayRolls + 1);
    EXPECT_LE(reported, dayRolls + scans);
    recordFigure(
        QStringLiteral("day report over %1 checked rolls while a load was scanned").arg(dayRolls),
        QStringLiteral("%1 / %2 scans accepted, %3 W3, 0 lost; report %4 at the last "
                       "answer")
            .arg(scans - refused.size())
            .arg(scans)
            .arg(refused.size())
            .arg(reportStillReading ? QStringLiteral("still reading")
                                    : QStringLiteral("already done")));
}

} // namespace
