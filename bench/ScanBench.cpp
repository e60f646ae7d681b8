// The station's work per scan, per clock tick and per roster load, timed on
// the real form (offscreen) against the same statements run straight through
// the SQLite C API in this process: the engine's own floor. Every pair runs
// interleaved in one process so a noisy machine affects both sides alike.
//
//   ROLLCHECK_BENCH_PLANTS=DIR rollcheck-bench [benchmark flags]
//
// DIR holds p10k/plant.db, p100k/plant.db and p1m/plant.db made by
// rollcheck-demo-db with 10 thousand, 100 thousand and 1 million rolls; each
// check table is grown here to the same size.
#include "bench/BenchPlant.h"
#include "db/SqliteDialect.h"
#include "rolls/RollStatements.h"
#include "station/Station.h"
#include "station/StationClock.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "ui/StationFaces.h"
#include "ui/StationForm.h"
#include "workers/RosterText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

namespace
{

const QString kTruck = QStringLiteral("B7");
const QString kBaseRoll = QStringLiteral("2403010000001");
const QString kMergeRoll = QStringLiteral("2403010000002"); // same kind and lot: accepted
const QString kOtherLot = QStringLiteral("2403010000003");  // refused by the lot test
const QString kRosterTeam = QStringLiteral("2099");         // 41 active workers

// GETDATE() for the floor's own connection, in plain C: the engine's cost of
// the function without anything of the station's.
void floorGetDate(sqlite3_context* context, int, sqlite3_value**)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t len = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    sqlite3_result_text(context, text, int(len), SQLITE_TRANSIENT);
}

std::string engineText(const QString& tsql)
{
    return sqlitedialect::toSqlite(tsql).toStdString();
}

// One station on one plant file, with its own direct connection.
struct Plant {
    QString folder;
    std::unique_ptr<CountingMessageBox> messages;
    std::unique_ptr<Station> station;
    std::unique_ptr<RawPlant> raw;
    std::string forgetMerge;
    sqlite3* stationHandle = nullptr;
    // The statements of an accepted and of a refused merge roll, as the
    // engine reads them.
    std::string q1, q2, d1, i1, c1, q1Refused, q2Refused;

    explicit Plant(const QString& dir) : folder(dir)
    {
        const QString file = QDir(folder).filePath(QStringLiteral("plant.db"));
        writeStationConfig(folder, QStringLiteral("plant.db"));
        useFolder(folder);
        messages = std::make_unique<CountingMessageBox>();
        station = std::make_unique<Station>(*messages);
        station->Form_Load();
        if (station->endStatus()) {
            std::fprintf(stderr, "bench: the station did not start on %s (%d)\n", qPrintable(file),
                         *station->endStatus());
            std::exit(3);
        }
        station->showStation();
        // Ticks are timed on their own; none may fall inside a timed scan.
        station->form().Timer1()->stop();
        QApplication::processEvents();

        raw = std::make_unique<RawPlant>(file);
        sqlite3_create_function_v2(raw->handle(), "GETDATE", 0, SQLITE_UTF8, nullptr, floorGetDate,
                                   nullptr, nullptr, nullptr);
        forgetMerge = "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM IN ('" + kMergeRoll.toStdString() +
                      "', '" + kBaseRoll.toStdString() + "')";
        raw->exec(forgetMerge);
        openLoad(*station, kTruck, kBaseRoll);
        if (messages->shown != 0) {
            std::fprintf(stderr, "bench: the base roll was refused: %s\n",
                         qPrintable(messages->last.text));
            std::exit(3);
        }
        forgetMerge =
            "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + kMergeRoll.toStdString() + "'";
        // The accepted roll is taken out again through the station's own
        // connection: a write through another connection would empty the
        // station's page cache before every scan, which the floor's
        // connection, writing itself, never suffers.
        for (const QString& name : QSqlDatabase::connectionNames()) {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.databaseName() == QFileInfo(file).absoluteFilePath())
                stationHandle = sqlitedialect::handleOf(db);
        }
        if (!stationHandle) {
            std::fprintf(stderr, "bench: the station's connection was not found\n");
            std::exit(3);
        }

        StationForm& form = station->form();
        const QString date = form.LBLDATE()->text();
        const QString worker = form.LBLWORK_CODE()->text();
        using namespace RollStatements;
        q1 = engineText(rollExistenceQuery(kMergeRoll).text());
        q2 = engineText(rollDetailQuery(kMergeRoll).text());
        d1 = engineText(checkDuplicateQuery(kMergeRoll).text());
        i1 = engineText(checkInsertStatement(kMergeRoll, date, kTruck, worker).text());
        c1 = engineText(checkCountQuery(date, kTruck, worker).text());
        q1Refused = engineText(rollExistenceQuery(kOtherLot).text());
        q2Refused = engineText(rollDetailQuery(kOtherLot).text());
    }

    void forgetThroughStation() const
    {
        if (sqlite3_exec(stationHandle, forgetMerge.c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(stationHandle));
            std::exit(3);
        }
    }

    QLineEdit* mergeField() const { return station->form().TXTMEG_BARCODE(1); }
};

std::vector<std::unique_ptr<Plant>> plants; // 10k, 100k, 1M

void checkAccepted(benchmark::State& state, Plant& plant, int boxesBefore)
{
    if (plant.messages->shown != boxesBefore)
        state.SkipWithError(
            ("a scan was refused: " + plant.messages->last.text.toStdString()).c_str());
}

void scanAccepted(benchmark::State& state, Plant* plant)
{
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        state.PauseTiming();
        plant->forgetThroughStation();
        plant->mergeField()->setText(kMergeRoll);
        state.ResumeTiming();
        typeRollAndEnter(*plant->station, 1, kMergeRoll);
        QApplication::processEvents(); // the verdict painted
    }
    checkAccepted(state, *plant, boxes);
}

void scanAcceptedFloor(benchmark::State& state, Plant* plant)
{
    RawPlant& raw = *plant->raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec(plant->forgetMerge);
        state.ResumeTiming();
        raw.run(plant->q1);
        raw.run(plant->q2);
        raw.run("BEGIN IMMEDIATE");
        raw.run(plant->d1);
        raw.run(plant->i1);
        raw.run("COMMIT");
        raw.run(plant->c1);
    }
}

void scanRefused(benchmark::State& state, Plant* plant)
{
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        state.PauseTiming();
        plant->mergeField()->setText(kOtherLot);
        state.ResumeTiming();
        typeRollAndEnter(*plant->station, 1, kOtherLot);
        QApplication::processEvents();
    }
    if (plant->messages->shown - boxes != int(state.iterations()))
        state.SkipWithError("a scan of another lot was not refused");
}

void scanRefusedFloor(benchmark::State& state, Plant* plant)
{
    for (auto _ : state) {
        plant->raw->run(plant->q1Refused);
        plant->raw->run(plant->q2Refused);
    }
}

void clockTick(benchmark::State& state, Plant* plant)
{
    StationContext& context = plant->station->context();
    for (auto _ : state) {
        context.state.IdleTime = 0; // no idle return
        plant->station->clock().Timer1_Timer();
    }
}

void clockTickFloor(benchmark::State& state, Plant* plant)
{
    for (auto _ : state)
        plant->raw->run(" SELECT GETDATE() ");
}

void roster(benchmark::State& state, Plant* plant)
{
    for (auto _ : state) {
        plant->station->workers().LoadTeamRoster(kRosterTeam);
        QApplication::processEvents();
    }
}

void rosterFloor(benchmark::State& state, Plant* plant)
{
    const std::string sql = rosterStatement(kRosterTeam).text().toStdString();
    for (auto _ : state) {
        if (plant->raw->run(sql) != 41)
            state.SkipWithError("team 2099 has not 41 active workers");
    }
}

// For a profiler: only these functions' work is of interest (callgrind's
// --toggle-collect=profiledScans*, profiledTicks*, profiledRosters*).
__attribute__((noinline)) void profiledScans(Plant* plant, int scans, bool refused)
{
    for (int n = 0; n < scans; ++n) {
        if (!refused)
            plant->forgetThroughStation();
        typeRollAndEnter(*plant->station, 1, refused ? kOtherLot : kMergeRoll);
        QApplication::processEvents();
    }
}

__attribute__((noinline)) void profiledTicks(Plant* plant, int ticks)
{
    StationContext& context = plant->station->context();
    for (int n = 0; n < ticks; ++n) {
        context.state.IdleTime = 0;
        plant->station->clock().Timer1_Timer();
    }
}

__attribute__((noinline)) void profiledRosters(Plant* plant, int loads)
{
    for (int n = 0; n < loads; ++n) {
        plant->station->workers().LoadTeamRoster(kRosterTeam);
        QApplication::processEvents();
    }
}

template <typename Fn> void add(const char* name, Fn fn, Plant* plant)
{
    benchmark::RegisterBenchmark(name, fn, plant)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.15)
        ->Repetitions(9);
}

} // namespace

int main(int argc, char** argv)
{
    const QString dir = qEnvironmentVariable("ROLLCHECK_BENCH_PLANTS");
    if (dir.isEmpty()) {
        std::fprintf(
            stderr,
            "rollcheck-bench: set ROLLCHECK_BENCH_PLANTS to the folder of the demo plants\n");
        return 2;
    }
    // --write-config-only FOLDER: the configuration of a plant folder and the
    // screen file, for the station processes scripts/bench starts.
    if (argc == 3 && qstrcmp(argv[1], "--write-config-only") == 0) {
        writeStationConfig(QString::fromLocal8Bit(argv[2]), QStringLiteral("plant.db"));
        offscreenPlatform(dir);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", offscreenPlatform(dir));
    addStationFaces(); // as the station does, before the application
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const struct {
        const char* folder;
        long long rows;
    } sizes[] = {{"p10k", 10000}, {"p100k", 100000}, {"p1m", 1000000}};
    for (const auto& size : sizes) {
        const QString folder = QDir(dir).filePath(QLatin1String(size.folder));
        growPlant(QDir(folder).filePath(QStringLiteral("plant.db")), size.rows);
        plants.push_back(std::make_unique<Plant>(folder));
    }
    Plant* p10k = plants[0].get();
    Plant* p100k = plants[1].get();
    Plant* p1m = plants[2].get();

    // ROLLCHECK_BENCH_PROFILE=N [ROLLCHECK_BENCH_PROFILE_REFUSED=1]: N scans
    // for a profiler instead of the timed cases; ROLLCHECK_BENCH_PROFILE_CASE=tick
    // or roster: N clock ticks or roster loads instead.
    if (const int count = qEnvironmentVariableIntValue("ROLLCHECK_BENCH_PROFILE"); count > 0) {
        const QByteArray what = qgetenv("ROLLCHECK_BENCH_PROFILE_CASE");
        if (what == "tick") {
            profiledTicks(p10k, 2);
            profiledTicks(p10k, count);
        } else if (what == "roster") {
            profiledRosters(p10k, 2);
            profiledRosters(p10k, count);
        } else {
            profiledScans(p1m, 2, false); // the first paints of the scan's labels
            profiledScans(p1m, count, qEnvironmentVariableIsSet("ROLLCHECK_BENCH_PROFILE_REFUSED"));
        }
        plants.clear();
        return 0;
    }

    add("scan_accepted/1m", scanAccepted, p1m);
    add("scan_accepted_floor/1m", scanAcceptedFloor, p1m);
    add("scan_refused/1m", scanRefused, p1m);
    add("scan_refused_floor/1m", scanRefusedFloor, p1m);
    add("scan_accepted/10k", scanAccepted, p10k);
    add("scan_accepted/100k", scanAccepted, p100k);
    add("clock_tick", clockTick, p10k);
    add("clock_tick_floor", clockTickFloor, p10k);
    add("roster", roster, p10k);
    add("roster_floor", rosterFloor, p10k);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plants.clear();
    return 0;
}
