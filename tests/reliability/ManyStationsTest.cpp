// Several station processes on one plant database: a roll is recorded once
// whichever station scans it first, and a Cancel takes its own load's rows only.
// On each engine: the embedded file, and the plant's road through unixODBC and
// FreeTDS to the tests' TDS server, where each station has its own connection.
#include "tests/reliability/ServedPlant.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace
{

constexpr char kExitPassword[] = "3917";

// The last lines of a station's log: the boxes and database messages that
// led to an answer.
std::string logTail(StationProcess& station, qsizetype lines = 12)
{
    const QStringList all = station.log().split(u'\n');
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n').toStdString();
}

// Each race on each engine. On the served plant the stations keep their own
// bounds, as at the plant: a scan waiting for another station's write is not
// cut short by the network tests' short statement timeout.
class ManyStations : public ::testing::TestWithParam<Engine>
{
};

TEST_P(ManyStations, FourStationsScanningTheSameRollsRecordEachOnce)
{
    const Engine engine = GetParam();
    const int rolls = soakRun() ? 2000 : 500;
    const int stations = 4;
    ServedPlant served(rolls, engine, kPlantBounds);
    ASSERT_EQ(served.startError(), QString());
    const PlantFolder& plant = served.folder;

    std::vector<std::unique_ptr<StationProcess>> station;
    std::vector<QStringList> order(stations);
    std::mt19937 random(20240301);
    for (int s = 0; s < stations; ++s) {
        station.push_back(
            std::make_unique<StationProcess>(plant, plant.path(QStringLiteral("run%1").arg(s))));
        ASSERT_TRUE(station[s]->started()) << station[s]->log().toStdString();
        for (int n = 1; n <= rolls; ++n)
            order[s] << rollNumber(n);
        std::shuffle(order[s].begin(), order[s].end(), random);
    }

    QElapsedTimer timer;
    timer.start();
    // Every station gets its whole load at once, so the scans overlap.
    for (int s = 0; s < stations; ++s) {
        station[s]->send(QStringLiteral("worker"), QStringLiteral("W%1").arg(s + 1));
        station[s]->send(QStringLiteral("truck"), QStringLiteral("TRUCK-%1").arg(s + 1));
        for (const QString& roll : order[s])
            station[s]->send(QStringLiteral("scan"), roll);
        station[s]->send(QStringLiteral("count"));
        station[s]->send(QStringLiteral("ok"));
    }
    QHash<QString, int> acceptedBy; // roll -> station
    int accepted = 0, alreadyRecorded = 0, other = 0;
    for (int s = 0; s < stations; ++s) {
        ASSERT_EQ(station[s]->reply(), QStringLiteral("accepted")); // the worker
        ASSERT_EQ(station[s]->reply(), QStringLiteral("accepted")); // the truck
        int mine = 0;
        for (const QString& roll : order[s]) {
            const QString answer = station[s]->reply();
            ASSERT_FALSE(answer.isEmpty())
                << "station " << s << " stopped or hung at " << roll.toStdString() << "\n"
                << station[s]->log().toStdString();
            if (answer == QLatin1String("accepted")) {
                ++accepted;
                ++mine;
                EXPECT_FALSE(acceptedBy.contains(roll)) << roll.toStdString() << " accepted twice";
                acceptedBy[roll] = s;
            } else if (answer == QLatin1String("box W2")) {
                ++alreadyRecorded;
            } else {
                ++other;
                ADD_FAILURE() << "station " << s << ", roll " << roll.toStdString() << ": "
                              << answer.toStdString() << "\n"
                              << logTail(*station[s]);
            }
        }
        // The load's count on the screen: its own rows, none of the others'.
        EXPECT_EQ(station[s]->reply(), QStringLiteral("count %1").arg(mine)) << "station " << s;
        EXPECT_EQ(station[s]->reply(), QStringLiteral("accepted")); // OK
    }
    const double seconds = timer.elapsed() / 1000.0;
    for (int s = 0; s < stations; ++s) {
        station[s]->send(QStringLiteral("exit"), QString::fromLatin1(kExitPassword));
        EXPECT_EQ(station[s]->finish(), 0) << station[s]->log().toStdString();
    }

    EXPECT_EQ(accepted, rolls);
    EXPECT_EQ(alreadyRecorded, (stations - 1) * rolls);
    EXPECT_EQ(other, 0);
    // Each row is the one its station was told was accepted, whole.
    QStringList expected;
    for (auto it = acceptedBy.cbegin(); it != acceptedBy.cend(); ++it)
        expected << QStringLiteral("%1|TRUCK-%2|W%2|N|1").arg(it.key()).arg(it.value() + 1);
    expected.sort();
    const QStringList rows = queryRows(
        plant.databasePath(), QStringLiteral("SELECT ROLL_NUM, TRUCK_NO, EMP_CODE, CHULHA_CHK,"
                                             " CHK_DATE LIKE '____/__/__' AND INS_DATE IS NOT NULL "
                                             "FROM MK_CHK_ROLLNUM ORDER BY ROLL_NUM"));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));

    recordFigure(figurePrefix(engine) + QStringLiteral("stations on one database"),
                 QString::number(stations));
    recordFigure(figurePrefix(engine) + QStringLiteral("scans (rolls x stations)"),
                 QString::number(stations * rolls));
    recordFigure(figurePrefix(engine) + QStringLiteral("rows recorded / rolls"),
                 QStringLiteral("%1 / %2").arg(rows.size()).arg(rolls));
    recordFigure(figurePrefix(engine) + QStringLiteral("answered already recorded (W2)"),
                 QString::number(alreadyRecorded));
    recordFigure(figurePrefix(engine) + QStringLiteral("other answers, crashes"),
                 QString::number(other));
    QStringList spread;
    int recording = 0;
    for (int s = 0; s < stations; ++s) {
        const auto mine = std::count(acceptedBy.cbegin(), acceptedBy.cend(), s);
        spread << QString::number(mine);
        recording += mine > 0 ? 1 : 0;
    }
    // The stations ran at the same time: the rolls went to more than one.
    EXPECT_GE(recording, 2) << spread.join(u' ').toStdString();
    recordFigure(figurePrefix(engine) + QStringLiteral("rows recorded by each station"),
                 spread.join(QStringLiteral(" / ")));
    recordFigure(figurePrefix(engine) + QStringLiteral("four-station scans per second"),
                 QString::number(stations * rolls / std::max(seconds, 0.001), 'f', 0));
    if (served.server) {
        // Each roll was written once; every further insert the server ran
        // lost the race after its look-up and was refused by the check
        // table's unique roll number (answered W2 above). A statement
        // prepared or unprepared alone did not run.
        qsizetype inserts = 0;
        for (const TdsServer::Request& request : served.server->requests()) {
            const bool ran = request.kind == QLatin1String("batch") ||
                             request.procedure == QLatin1String("sp_execute") ||
                             request.procedure == QLatin1String("sp_prepexec") ||
                             request.procedure == QLatin1String("sp_executesql");
            if (ran)
                inserts += request.text.count(QLatin1String("INSERT INTO MK_CHK_ROLLNUM"));
        }
        recordFigure(figurePrefix(engine) +
                         QStringLiteral("inserts refused by the unique roll number"),
                     QString::number(inserts - rolls));
    }
}

TEST_P(ManyStations, CancelRacingScansOfAnotherTruckTakesOnlyItsOwnLoad)
{
    // Both loads are the same worker's on the same work date: only the truck
    // number tells them apart.
    const Engine engine = GetParam();
    const int rounds = soakRun() ? 20 : 4;
    const int cancelled = 40, kept = 80;
    ServedPlant served(rounds * (cancelled + kept), engine, kPlantBounds);
    ASSERT_EQ(served.startError(), QString());
    const PlantFolder& plant = served.folder;
    StationProcess a(plant, plant.path(QStringLiteral("runA")));
    StationProcess b(plant, plant.path(QStringLiteral("runB")));
    ASSERT_TRUE(a.started() && b.started()) << a.log().toStdString() << b.log().toStdString();

    int next = 1;
    int keptRows = 0;
    for (int round = 0; round < rounds; ++round) {
        a.send(QStringLiteral("worker"), QStringLiteral("W1"));
        a.send(QStringLiteral("truck"), QStringLiteral("A"));
        b.send(QStringLiteral("worker"), QStringLiteral("W1"));
        b.send(QStringLiteral("truck"), QStringLiteral("B"));
        for (int i = 0; i < cancelled; ++i)
            a.send(QStringLiteral("scan"), rollNumber(next++));
        a.send(QStringLiteral("cancel"));
        for (int i = 0; i < kept; ++i)
            b.send(QStringLiteral("scan"), rollNumber(next++));
        b.send(QStringLiteral("ok"));
        for (int i = 0; i < cancelled + 3; ++i)
            ASSERT_EQ(a.reply(), QStringLiteral("accepted")) << a.log().toStdString();
        for (int i = 0; i < kept + 3; ++i)
            ASSERT_EQ(b.reply(), QStringLiteral("accepted")) << b.log().toStdString();
        keptRows += kept;
        EXPECT_EQ(queryRows(plant.databasePath(),
                            QStringLiteral(
                                "SELECT TRUCK_NO, COUNT(*) FROM MK_CHK_ROLLNUM GROUP BY TRUCK_NO")),
                  QStringList{QStringLiteral("B|%1").arg(keptRows)});
    }
    a.send(QStringLiteral("exit"), QString::fromLatin1(kExitPassword));
    b.send(QStringLiteral("exit"), QString::fromLatin1(kExitPassword));
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
    EXPECT_EQ(integrityOf(plant.databasePath()), QStringLiteral("ok"));
    recordFigure(figurePrefix(engine) + QStringLiteral("cancel races (rows cancelled / rows kept)"),
                 QStringLiteral("%1 / %2").arg(rounds * cancelled).arg(keptRows));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ManyStations,
                         ::testing::Values(Engine::Embedded, Engine::FreeTds),
                         [](const auto& info) { return engineName(info.param); });

} // namespace
