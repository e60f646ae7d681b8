// Several station processes on one plant database: a roll is recorded once
// whichever station scans it first, and a Cancel takes its own load's rows only.
#include "tests/reliability/ReliabilitySupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace
{

constexpr char kExitPassword[] = "3917";

TEST(ManyStations, FourStationsScanningTheSameRollsRecordEachOnce)
{
    const int rolls = soakRun() ? 2000 : 500;
    const int stations = 4;
    PlantFolder plant(rolls);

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
        station[s]->send(QStringLiteral("ok"));
    }
    QHash<QString, int> acceptedBy; // roll -> station
    int accepted = 0, alreadyRecorded = 0, other = 0;
    for (int s = 0; s < stations; ++s) {
        ASSERT_EQ(station[s]->reply(), QStringLiteral("accepted")); // the worker
        ASSERT_EQ(station[s]->reply(), QStringLiteral("accepted")); // the truck
        for (const QString& roll : order[s]) {
            const QString answer = station[s]->reply();
            ASSERT_FALSE(answer.isEmpty())
                << "station " << s << " stopped or hung at " << roll.toStdString() << "\n"
                << station[s]->log().toStdString();
            if (answer == QLatin1String("accepted")) {
                ++accepted;
                EXPECT_FALSE(acceptedBy.contains(roll)) << roll.toStdString() << " accepted twice";
                acceptedBy[roll] = s;
            } else if (answer == QLatin1String("box W2")) {
                ++alreadyRecorded;
            } else {
                ++other;
                ADD_FAILURE() << "station " << s << ", roll " << roll.toStdString() << ": "
                              << answer.toStdString();
            }
        }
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

    recordFigure(QStringLiteral("stations on one database"), QString::number(stations));
    recordFigure(QStringLiteral("scans (rolls x stations)"), QString::number(stations * rolls));
    recordFigure(QStringLiteral("rows recorded / rolls"),
                 QStringLiteral("%1 / %2").arg(rows.size()).arg(rolls));
    recordFigure(QStringLiteral("answered already recorded (W2)"),
                 QString::number(alreadyRecorded));
    recordFigure(QStringLiteral("other answers, crashes"), QString::number(other));
    QStringList spread;
    int recording = 0;
    for (int s = 0; s < stations; ++s) {
        const auto mine = std::count(acceptedBy.cbegin(), acceptedBy.cend(), s);
        spread << QString::number(mine);
        recording += mine > 0 ? 1 : 0;
    }
    // The stations ran at the same time: the rolls went to more than one.
    EXPECT_GE(recording, 2) << spread.join(u' ').toStdString();
    recordFigure(QStringLiteral("rows recorded by each station"),
                 spread.join(QStringLiteral(" / ")));
    recordFigure(QStringLiteral("four-station scans per second"),
                 QString::number(stations * rolls / std::max(seconds, 0.001), 'f', 0));
}

TEST(ManyStations, CancelRacingScansOfAnotherTruckTakesOnlyItsOwnLoad)
{
    // Both loads are the same worker's on the same work date: only the truck
    // number tells them apart.
    const int rounds = soakRun() ? 20 : 4;
    const int cancelled = 40, kept = 80;
    PlantFolder plant(rounds * (cancelled + kept));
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
    recordFigure(QStringLiteral("cancel races (rows cancelled / rows kept)"),
                 QStringLiteral("%1 / %2").arg(rounds * cancelled).arg(keptRows));
}

} // namespace
