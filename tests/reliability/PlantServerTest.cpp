// The plant's own road: the real station (the driver, one process) reaching a
// stand-in for the plant's SQL Server (tests/tds) through its ODBC engine, unixODBC and
// the FreeTDS ODBC driver, as a station at the plant does. The same road on
// the embedded engine is the reference: same answers, same screen, same rows.
// Then what the operator sees when the plant network fails.
#include "tests/reliability/ServedPlant.h"
#include "tests/support/TdsServer.h"
#include "tests/support/ToolRun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace
{

QString secondWorkerOfTeam2060(const QString& database)
{
    const QStringList rows = queryRows(
        database, QStringLiteral("SELECT EMP_CODE FROM TCFUSER WHERE TEAM_CODE = '2060' AND "
                                 "USE_OX = '0' ORDER BY TEAM_CODE, EMP_KNAME LIMIT 1 OFFSET 1"));
    return rows.value(0).trimmed();
}

QStringList checkRows(const QString& database)
{
    return queryRows(database,
                     QStringLiteral("SELECT ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, "
                                    "INS_DATE IS NOT NULL FROM MK_CHK_ROLLNUM ORDER BY ROLL_NUM"));
}

struct Step {
    const char* verb;
    const char* arg; // nullptr: none
};

// An operator's whole day on the demo plant: the roster on both pages, a
// load with every answer a scan can get, OK, a second load ended with
// Cancel, and the count of each.
const Step Road[] = {
    {"team", "1"},
    {"roster", nullptr},
    {"page", nullptr},
    {"roster", nullptr},
    {"worker", "$worker"},
    {"truck", "TRK-07"},
    {"count", nullptr},
    {"scan", "2403010000001"}, // the base roll
    {"screen", nullptr},
    {"scan", "2403010000002"}, // a merge roll of its kind
    {"screen", nullptr},
    {"scan", "2403010000003"}, // another LOT NO
    {"screen", nullptr},
    {"scan", "2403010000004"}, // loop lengths stored as 12.50
    {"scan", "2403010000005"}, // another weave code
    {"screen", nullptr},
    {"scan", "2403010000006"}, // another loop length
    {"screen", nullptr},
    {"scan", "2403010000007"}, // shipped
    {"scan", "2403010000008"}, // shipped and merged
    {"scan", "2403010000009"}, // merged
    {"scan", "2403010000010"}, // not inspected, an exempt weave code
    {"scan", "2403010000013"}, // not inspected
    {"scan", "2403010000014"}, // not inspected, no weave code
    {"scan", "2403019999999"}, // no such roll
    {"scan", "2403010000002"}, // recorded already
    {"count", nullptr},
    {"screen", nullptr},
    {"ok", nullptr},
    {"worker", "$worker"},
    {"truck", "TRK-08"},
    {"scan", "2403010000011"},
    {"scan", "2403010000012"},
    {"count", nullptr},
    {"cancel", nullptr},
    {"worker", "$worker"},
    {"truck", "TRK-08"},
    {"count", nullptr},
};

// The road's answers, one line a step.
QStringList walk(StationProcess& station, const QString& worker)
{
    QStringList transcript;
    for (const Step& step : Road) {
        QString arg = step.arg ? QString::fromUtf8(step.arg) : QString();
        if (arg == QLatin1String("$worker"))
            arg = worker;
        transcript << QStringLiteral("%1 %2 -> %3")
                          .arg(QLatin1String(step.verb), arg,
                               station.command(QLatin1String(step.verb), arg));
    }
    return transcript;
}

TEST(PlantServer, TheOperatorsRoadThroughFreeTdsMatchesTheEmbeddedRoad)
{
    PlantFolder embedded(0);
    ASSERT_NO_FATAL_FAILURE(makeDemoPlant(embedded));
    writeIni(embedded, {});
    ServedPlant served;
    ASSERT_TRUE(served.server->started()) << served.server->errorText().toStdString();

    const QString worker = secondWorkerOfTeam2060(embedded.databasePath());
    ASSERT_FALSE(worker.isEmpty());

    StationProcess reference(embedded, embedded.path(QStringLiteral("run")));
    ASSERT_TRUE(reference.started()) << reference.log().toStdString();
    const QStringList expected = walk(reference, worker);
    reference.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(reference.finish(), 0);

    StationProcess station(served.folder, served.folder.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    const QStringList got = walk(station, worker);
    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0) << station.log().toStdString();

    // Sanity of the reference itself: the answers the plant's rules give.
    const QString joined = expected.join(u'\n');
    for (const char* answer :
         {"2403010000003 -> box V7", "2403010000005 -> box M1", "2403010000006 -> box M2",
          "2403010000007 -> box V4", "2403010000009 -> box V5", "2403010000013 -> box V6",
          "2403019999999 -> box V3", "2403010000002 -> box W2", "count  -> count 3"})
        EXPECT_TRUE(joined.contains(QLatin1String(answer))) << answer << "\n"
                                                            << joined.toStdString();
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), expected[i].toStdString());

    // Korean and Vietnamese names arrive intact on the roster.
    EXPECT_TRUE(joined.contains(QStringLiteral("Trần")) ||
                joined.contains(QStringLiteral("Nguyễn")))
        << joined.toStdString();

    // Same rows: the first load kept, the second deleted by Cancel.
    const QStringList rows = checkRows(served.folder.databasePath());
    EXPECT_EQ(rows, checkRows(embedded.databasePath()));
    // The demo plant's one recorded roll, and the first load's three.
    EXPECT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();

    // Every roll number went over the wire as a bound varchar value, never
    // as part of a statement's text: SQL Server seeks ROLL_NUM's index.
    int rollValues = 0;
    for (const TdsServer::Request& request : served.server->requests()) {
        EXPECT_FALSE(request.text.contains(QLatin1String("24030100000")))
            << request.text.toStdString();
        for (const TdsServer::Param& param : request.params) {
            if (!param.name.startsWith(QLatin1String("@P")))
                continue;
            if (param.text().startsWith(QLatin1String("24030")))
                ++rollValues;
            EXPECT_EQ(param.type, QStringLiteral("varchar"))
                << param.name.toStdString() << " of " << request.text.toStdString();
        }
    }
    EXPECT_GT(rollValues, 20);
}

// The work date and shift on the screen come from the server's clock as
// FreeTDS renders a datetime.
TEST(PlantServer, WorkDateAndShiftFollowTheServersClock)
{
    ServedPlant served;
    ASSERT_TRUE(served.server->started()) << served.server->errorText().toStdString();
    StationProcess station(served.folder, served.folder.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    const struct {
        const char* clock;
        const char* date;  // the date label as shown
        const char* shift; // the shift label
    } cases[] = {
        {"2024-03-05 06:00:00", "2024 / 03 / 05", "(Day)"},
        {"2024-03-05 13:59:59", "2024 / 03 / 05", "(Day)"},
        {"2024-03-05 14:00:00", "2024 / 03 / 05", "(Night)"},
        {"2024-03-05 22:00:00", "2024 / 03 / 05", "(Evening)"},
        {"2024-03-06 05:59:59", "2024 / 03 / 05", "(Evening)"},
        {"2024-12-31 23:30:00", "2024 / 12 / 31", "(Evening)"},
        {"2025-01-01 05:00:00", "2024 / 12 / 31", "(Evening)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        ASSERT_EQ(served.server->command(QStringLiteral("clock ") + QLatin1String(c.clock)),
                  QStringLiteral("ok"));
        EXPECT_EQ(station.command(QStringLiteral("team"), QStringLiteral("1")),
                  QStringLiteral("accepted"));
        const QStringList screen = station.command(QStringLiteral("screen")).mid(7).split(u'|');
        ASSERT_GE(screen.size(), 2);
        EXPECT_TRUE(screen[0].contains(QLatin1String(c.date))) << screen[0].toStdString();
        EXPECT_TRUE(screen[1].contains(QLatin1String(c.shift))) << screen[1].toStdString();
    }
}

// A load under way on the served plant: worker, truck, the base roll recorded.
class PlantNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plant.server->started()) << plant.server->errorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(startStation());
        EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(1)),
                  QStringLiteral("accepted"));
    }

    void startStation()
    {
        station = std::make_unique<StationProcess>(plant.folder, plant.folder.path("run"));
        ASSERT_TRUE(station->started()) << station->log().toStdString();
        ASSERT_EQ(station->command(QStringLiteral("worker"), worker), QStringLiteral("accepted"));
        ASSERT_EQ(station->command(QStringLiteral("truck"), QStringLiteral("TRK-07")),
                  QStringLiteral("accepted"));
    }

    // What a scan sent on the station's own connection, the one that looked
    // the roll up: the clock's reader reads the server's clock meanwhile on
    // a connection of its own.
    std::vector<TdsServer::Request> scanned(const QString& roll, const QString& answer)
    {
        const size_t before = plant.server->requests().size();
        EXPECT_EQ(station->command(QStringLiteral("scan"), roll), answer) << roll.toStdString();
        std::vector<TdsServer::Request> all = plant.server->requests();
        all.erase(all.begin(), all.begin() + qsizetype(before));
        const auto lookUp = std::find_if(all.begin(), all.end(), [](const TdsServer::Request& r) {
            return r.text.contains(QLatin1String("FROM MK_DAYMAKE"));
        });
        const int client = lookUp != all.end() ? lookUp->client : -1;
        std::erase_if(all, [client](const TdsServer::Request& r) { return r.client != client; });
        return all;
    }

    // The station ended on its own after a fault: the box, its log, status 1.
    void expectEndedWithTheErrorBox()
    {
        EXPECT_EQ(station->finish(), 1);
        const QString log = station->log();
        EXPECT_TRUE(log.contains(QLatin1String("message "))) << log.toStdString();
        EXPECT_FALSE(log.contains(kServerPassword)) << log.toStdString();
    }

    QStringList recorded() const { return checkRows(plant.folder.databasePath()); }
    bool isRecorded(const QString& roll) const
    {
        for (const QString& row : recorded())
            if (row.startsWith(roll + u'|'))
                return true;
        return false;
    }

    ServedPlant plant{20};
    const QString worker = QStringLiteral("W1");
    std::unique_ptr<StationProcess> station;
};

// A scan's look-up reaches the server as one request: the existence query
// and the detail query together, each as it stands, the roll number bound
// as their two values. A roll the plant does not have costs that one round
// trip and no more; an accepted roll's look-up too, its write following.
TEST_F(PlantNetwork, ARollIsLookedUpInOneRoundTrip)
{
    const auto readsTheRoll = [](const TdsServer::Request& request) {
        return request.text.count(QLatin1String("FROM MK_DAYMAKE")) == 2 &&
               request.text.contains(QLatin1String("WHERE A.ROLL_NUM = @P1")) &&
               request.text.contains(QLatin1String("@P2"));
    };
    // Twice each: the first prepares the request, the second reuses it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<TdsServer::Request> missing =
            scanned(QStringLiteral("2403019999999"), QStringLiteral("box V3"));
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_TRUE(readsTheRoll(missing[0])) << missing[0].text.toStdString();

        const std::vector<TdsServer::Request> accepted =
            scanned(rollNumber(round == 0 ? 2 : 4), QStringLiteral("accepted"));
        ASSERT_FALSE(accepted.empty());
        EXPECT_TRUE(readsTheRoll(accepted[0])) << accepted[0].text.toStdString();
        for (size_t i = 1; i < accepted.size(); ++i)
            EXPECT_FALSE(accepted[i].text.contains(QLatin1String("MK_DAYMAKE")))
                << accepted[i].text.toStdString();
    }
}

// A scan costs the fewest round trips the plant's rules allow. The look-up
// brings the duplicate test with it, so a roll refused for any reason,
// recorded already included, costs one; an accepted roll one more: its
// insert and its load's count in one transaction.
TEST_F(PlantNetwork, AnAcceptedRollCostsTwoRoundTripsAndARefusedOneOne)
{
    const QString write[] = {"BEGIN TRANSACTION", "INSERT INTO MK_CHK_ROLLNUM",
                             "SELECT COUNT(*) FROM MK_CHK_ROLLNUM", "COMMIT TRANSACTION"};
    // Twice each: the first prepares the requests, the second reuses them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString roll = rollNumber(round == 0 ? 2 : 4);
        EXPECT_EQ(scanned(QStringLiteral("2403019999999"), QStringLiteral("box V3")).size(), 1u);

        const std::vector<TdsServer::Request> accepted = scanned(roll, QStringLiteral("accepted"));
        ASSERT_EQ(accepted.size(), 2u);
        EXPECT_TRUE(accepted[0].text.contains(QLatin1String("FROM MK_CHK_ROLLNUM")))
            << accepted[0].text.toStdString();
        for (const QString& part : write)
            EXPECT_TRUE(accepted[1].text.contains(part)) << accepted[1].text.toStdString();
        EXPECT_EQ(station->command(QStringLiteral("count")),
                  QStringLiteral("count %1").arg(round + 2));

        EXPECT_EQ(scanned(roll, QStringLiteral("box W2")).size(), 1u);
    }
}

TEST_F(PlantNetwork, TheServerGoneBetweenTwoScansEndsTheStationAndTheNextStartGoesOn)
{
    ASSERT_EQ(plant.server->command(QStringLiteral("away")), QStringLiteral("ok"));
    station->send(QStringLiteral("scan"), rollNumber(2));
    expectEndedWithTheErrorBox();
    EXPECT_FALSE(isRecorded(rollNumber(2)));

    // The kiosk's unit starts the station again; the server is back.
    ASSERT_EQ(plant.server->command(QStringLiteral("back")), QStringLiteral("ok"));
    ASSERT_NO_FATAL_FAILURE(startStation());
    EXPECT_EQ(station->command(QStringLiteral("count")), QStringLiteral("count 1"));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("box W2"));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("accepted"));
    EXPECT_EQ(station->command(QStringLiteral("count")), QStringLiteral("count 2"));
}

// The link lost while a roll is written, at each moment of the write: the
// roll is recorded whole or not at all, and a rescan after the restart
// answers by what the table holds.
TEST_F(PlantNetwork, TheLinkLostDuringTheInsertRecordsTheRollWholeOrNotAtAll)
{
    const char* faults[] = {
        "drop-before INSERT INTO MK_CHK_ROLLNUM",
        "drop-after INSERT INTO MK_CHK_ROLLNUM",
        "drop-mid INSERT INTO MK_CHK_ROLLNUM",
        "drop-before COMMIT",
        "drop-after COMMIT",
    };
    const QString rolls[] = {rollNumber(2), rollNumber(4), rollNumber(10), rollNumber(11),
                             rollNumber(12)};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(faults[i]);
        ASSERT_EQ(plant.server->command(QLatin1String(faults[i])), QStringLiteral("ok"));
        station->send(QStringLiteral("scan"), rolls[i]);
        expectEndedWithTheErrorBox();
        const bool written = isRecorded(rolls[i]);
        // Only a commit the server ran can have written it.
        if (i < 4) {
            EXPECT_FALSE(written);
        }
        for (const QString& row : recorded())
            EXPECT_TRUE(row.endsWith(QStringLiteral("|TRK-07|") + worker + QStringLiteral("|N|1")))
                << row.toStdString();
        ASSERT_EQ(plant.server->command(QStringLiteral("clear")), QStringLiteral("ok"));
        ASSERT_NO_FATAL_FAILURE(startStation());
        EXPECT_EQ(station->command(QStringLiteral("scan"), rolls[i]),
                  written ? QStringLiteral("box W2") : QStringLiteral("accepted"));
        EXPECT_TRUE(isRecorded(rolls[i]));
    }
}

TEST_F(PlantNetwork, AStalledServerGivesTheBoxWithinTheStatementTimeoutAndTheStationGoesOn)
{
    // The bound in rollcheck.ini is 3 s; the server holds the answer a minute.
    ASSERT_EQ(plant.server->command(QStringLiteral("stall 60000 FROM MK_DAYMAKE")),
              QStringLiteral("ok"));
    QElapsedTimer waited;
    waited.start();
    const QString answer = station->command(QStringLiteral("scan"), rollNumber(2), 30000);
    const qint64 ms = waited.elapsed();
    EXPECT_TRUE(answer.startsWith(QLatin1String("box S"))) << answer.toStdString() << "\n"
                                                           << station->log().toStdString();
    // The timeout plus a margin for a loaded machine, far below the stall.
    EXPECT_LT(ms, 3000 + 12000) << answer.toStdString();
    recordFigure(QStringLiteral("FreeTDS: a stalled statement answered after (ms)"),
                 QString::number(ms));
    EXPECT_FALSE(isRecorded(rollNumber(2)));

    // The cancelled statement left the connection usable.
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("accepted"));
    EXPECT_TRUE(isRecorded(rollNumber(2)));

    // A commit the server does not answer in time: cancelled and rolled back,
    // the roll is not recorded and the operator scans it again.
    ASSERT_EQ(plant.server->command(QStringLiteral("stall 60000 COMMIT TRANSACTION")),
              QStringLiteral("ok"));
    waited.restart();
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(3), 30000),
              QStringLiteral("box W3"))
        << station->log().toStdString();
    EXPECT_LT(waited.elapsed(), 3000 + 12000);
    EXPECT_FALSE(isRecorded(rollNumber(3)));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(3)), QStringLiteral("accepted"));
    EXPECT_TRUE(isRecorded(rollNumber(3)));
}

// SQL Server's answers to a write that another station or the server itself
// got in the way of.
TEST_F(PlantNetwork, ARacingStationsRowAndADeadlockAreAnsweredAsTheLockAnswers)
{
    // Another station recorded the roll between this one's test and its insert.
    ASSERT_EQ(plant.server->command(QStringLiteral("error 2627 INSERT INTO MK_CHK_ROLLNUM")),
              QStringLiteral("ok"));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(2)), QStringLiteral("box W2"));
    ASSERT_EQ(plant.server->command(QStringLiteral("error 2601 INSERT INTO MK_CHK_ROLLNUM")),
              QStringLiteral("ok"));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(4)), QStringLiteral("box W2"));
    // Chosen as a deadlock victim: nothing written, the operator scans again.
    ASSERT_EQ(plant.server->command(QStringLiteral("error 1205 INSERT INTO MK_CHK_ROLLNUM")),
              QStringLiteral("ok"));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(10)), QStringLiteral("box W3"));
    EXPECT_FALSE(isRecorded(rollNumber(10)));
    EXPECT_EQ(station->command(QStringLiteral("scan"), rollNumber(10)), QStringLiteral("accepted"));
    EXPECT_EQ(station->command(QStringLiteral("count")), QStringLiteral("count 2"));
    EXPECT_TRUE(station->running()) << station->log().toStdString();
}

// Waits, up to the bound, until the condition holds; false if it never did.
bool waitUntil(const std::function<bool()>& condition, int boundMs = 30000)
{
    const QDeadlineTimer bound(boundMs);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The station reads the server's clock on a connection of the clock's own,
// off the screen's thread: while the server holds that read, scans and the
// screen are answered as ever, and the labels carry the server's time (a
// date no machine here has), brought by the clock's reader alone.
TEST(PlantServerClock, AHeldClockReadHoldsUpNoScanAndTheLabelsShowTheServersTime)
{
    ServedPlant plant(20);
    ASSERT_TRUE(plant.server->started()) << plant.server->errorText().toStdString();
    // No statement bound cuts the held read short while the test runs: what
    // the station answers meanwhile, it answers while that read waits.
    writeIni(plant.folder, "[database]\nlogin_timeout = 5\nstatement_timeout = 600\n");
    ASSERT_EQ(plant.server->command(QStringLiteral("clock 2031-07-15 05:59:00")),
              QStringLiteral("ok"));
    StationProcess station(plant.folder, plant.folder.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();

    // The first tick after the reader's first answer is the idle return that
    // writes the labels; no button has read the clock yet.
    QString screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = station.command(QStringLiteral("screen"));
        return screen.contains(QLatin1String("2031 / 07 / 14"));
    })) << screen.toStdString();
    EXPECT_TRUE(screen.startsWith(QLatin1String("screen 2031 / 07 / 14|(Evening)|")))
        << screen.toStdString();

    ASSERT_EQ(station.command(QStringLiteral("worker"), QStringLiteral("W1")),
              QStringLiteral("accepted"));
    ASSERT_EQ(station.command(QStringLiteral("truck"), QStringLiteral("TRK-07")),
              QStringLiteral("accepted"));

    // From now on the server holds every read of its clock ten minutes; wait
    // until the reader's next read is held.
    const size_t seen = plant.server->requests().size();
    ASSERT_EQ(plant.server->command(QStringLiteral("stall every 600000 SELECT GETDATE()")),
              QStringLiteral("ok"));
    std::optional<TdsServer::Request> held;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<TdsServer::Request> all = plant.server->requests();
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].text.contains(QLatin1String("SELECT GETDATE()")))
                held = all[i];
        return held.has_value();
    }));

    // Each answer within a bound far below the hold: a tick that waited for
    // the read would hold them all until it ends.
    const int bound = 20000;
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(1), bound),
              QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(2), bound),
              QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("count"), QString(), bound),
              QStringLiteral("count 2"));
    screen = station.command(QStringLiteral("screen"), QString(), bound);
    EXPECT_TRUE(screen.startsWith(QLatin1String("screen 2031 / 07 / 14|(Evening)|")))
        << screen.toStdString();
    const std::vector<TdsServer::Request> lookUps =
        plant.server->requests(QStringLiteral("rpc"), QStringLiteral("WHERE A.ROLL_NUM = @P1"));
    ASSERT_FALSE(lookUps.empty());
    EXPECT_NE(lookUps.back().client, held->client) << "the clock reads on a connection of its own";

    // The server gone while it holds the read: the next tick shows the box of
    // a clock that cannot be read, and the station ends with status 1.
    ASSERT_EQ(plant.server->command(QStringLiteral("away")), QStringLiteral("ok"));
    EXPECT_EQ(station.reply(30000), QString()) << "no reply: the station ends by itself";
    EXPECT_EQ(station.finish(), 1);
    EXPECT_TRUE(station.log().contains(QStringLiteral("title=\"자료 관리\"")))
        << station.log().toStdString();
}

TEST(PlantServerLogin, ARefusedLoginOrAMissingDatabaseEndsTheStartAndTheNextStartWorks)
{
    PlantFolder folder(0);
    ASSERT_NO_FATAL_FAILURE(makeDemoPlant(folder));
    writeIni(folder, "[database]\nlogin_timeout = 5\nstatement_timeout = 3\n");
    const struct {
        const char* name;
        QString password;
        QString database;
    } cases[] = {
        {"login refused", QStringLiteral("another password"), QStringLiteral("plant.db")},
        {"database missing", kServerPassword, QStringLiteral("TALVIX_OLD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TdsServer::Options wrong = serverOptions();
        wrong.password = c.password;
        wrong.database = c.database;
        auto server = std::make_unique<TdsServer>(folder.databasePath(), wrong);
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        const quint16 port = server->port();
        folder.writeConfig(kServerPassword, server->serverText());
        {
            StationProcess station(folder, folder.path("run"));
            EXPECT_FALSE(station.started());
            EXPECT_EQ(station.finish(), 1);
            const QString log = station.log();
            EXPECT_TRUE(log.contains(QLatin1String("initialisation failed"))) << log.toStdString();
            EXPECT_FALSE(log.contains(kServerPassword)) << log.toStdString();
        }
        // The administrator mends the server; the kiosk's next start works.
        server.reset();
        server = std::make_unique<TdsServer>(folder.databasePath(), serverOptions(port));
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        StationProcess station(folder, folder.path("run"));
        ASSERT_TRUE(station.started()) << station.log().toStdString();
        station.send(QStringLiteral("exit"), QStringLiteral("3917"));
        EXPECT_EQ(station.finish(), 0);
    }
}

// Rows of two loads and a cancelled one, as the station records them, in a
// plant file: the paperwork's figures.
void recordLoads(const QString& database)
{
    const QStringList rows = queryRows(
        database,
        QStringLiteral(
            "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, "
            "INS_DATE) VALUES"
            " ('2403010000001', '2024/03/05', 'TRK-07', '60001', 'N', '2024-03-05 07:10:00'),"
            " ('2403010000002', '2024/03/05', 'TRK-07', '60001', 'N', '2024-03-05 07:10:30'),"
            " ('2403010000004', '2024/03/05', 'TRK-07', '60013', 'N', '2024-03-05 15:00:00'),"
            " ('2403010000010', '2024/03/05', 'TRK-08', '60013', 'N', '2024-03-05 23:30:00'),"
            " ('2403010000011', '2024/03/05', 'TRK-08', '60013', 'N', '2024-03-06 01:00:00')"));
    ASSERT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
}

// A sheet without the line that says when it was printed.
QString withoutPrintTime(QString text)
{
    QStringList lines = text.split(u'\n');
    lines.removeIf([](const QString& line) {
        return line.contains(QRegularExpression(QStringLiteral("\\d{2}:\\d{2}:\\d{2}"))) &&
               !line.contains(QLatin1String("2403"));
    });
    return lines.join(u'\n');
}

TEST(PlantServerTools, TheChecksAndThePaperworkOverFreeTdsGiveTheEmbeddedFigures)
{
    PlantFolder embedded(0);
    ASSERT_NO_FATAL_FAILURE(makeDemoPlant(embedded));
    ASSERT_NO_FATAL_FAILURE(recordLoads(embedded.databasePath()));
    ServedPlant served;
    ASSERT_TRUE(served.server->started()) << served.server->errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(recordLoads(served.folder.databasePath()));

    const QString dir = served.folder.path();
    const QProcessEnvironment env = served.folder.environment(served.folder.path("run"));
    const ToolRun check =
        runTool(QStringLiteral("rollcheck-config"), {"check", "--dir", dir}, {}, env);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_FALSE(check.out.contains(QLatin1String("FAILED"))) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QLatin1String("ROLL_NUM"))) << check.out.toStdString();
    EXPECT_FALSE((check.out + check.err).contains(kServerPassword));
    // It asked SQL Server's own catalogue for the check table's unique index,
    // and its trial insert was rolled back.
    EXPECT_FALSE(
        served.server->requests(QStringLiteral("batch"), QStringLiteral("sys.indexes")).empty() &&
        served.server->requests(QStringLiteral("rpc"), QStringLiteral("sys.indexes")).empty());
    EXPECT_EQ(checkRows(served.folder.databasePath()), checkRows(embedded.databasePath()));

    const QList<QStringList> reports = {
        {"load", "--date", "2024/03/05", "--truck", "TRK-07"},
        {"load", "--date", "2024/03/05", "--truck", "TRK-08", "--worker", "60013"},
        {"day", "--date", "2024/03/05"},
    };
    for (const QStringList& args : reports) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const QProcessEnvironment embeddedEnv = embedded.environment(embedded.path("run"));
        const ToolRun reference =
            runTool(QStringLiteral("rollcheck-report"),
                    args + QStringList{"--dir", embedded.path()}, {}, embeddedEnv);
        ASSERT_EQ(reference.exitCode, 0) << reference.err.toStdString();
        const ToolRun got =
            runTool(QStringLiteral("rollcheck-report"), args + QStringList{"--dir", dir}, {}, env);
        EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
        EXPECT_EQ(withoutPrintTime(got.out).toStdString(),
                  withoutPrintTime(reference.out).toStdString());
    }
}

} // namespace
