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
#include "db/Statement.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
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

// One statement as the engine runs it best: its shape prepared once on the
// floor's connection, its values bound for every run, reset after it.
class Prepared
{
public:
    Prepared(sqlite3* db, const Statement& statement)
    {
        const QByteArray sql =
            sqlitedialect::toSqlite(statement.shape().fixedTexts().join(u'?')).toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
            std::exit(3);
        }
        for (const QString& value : statement.values())
            values_.push_back(value.toUtf8());
    }
    ~Prepared() { sqlite3_finalize(stmt_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Runs it and reads every column of every row as text (what a screen
    // would show); returns the rows.
    const std::vector<QStringList>& run()
    {
        for (size_t i = 0; i < values_.size(); ++i)
            sqlite3_bind_text(stmt_, int(i) + 1, values_[i].constData(), int(values_[i].size()),
                              SQLITE_STATIC);
        rows_.clear();
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0, n = sqlite3_column_count(stmt_); c < n; ++c)
                row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                    sqlite3_column_bytes(stmt_, c));
            rows_.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt_)));
            std::exit(3);
        }
        sqlite3_reset(stmt_);
        return rows_;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> values_;
    std::vector<QStringList> rows_;
};

// The bare display of a scan's answer: plain labels where the station shows
// the merge roll's values, the last roll and the count, with the station's
// faces, in a plain window of the station's size.
class BareScanDisplay
{
public:
    explicit BareScanDisplay(const StationForm& form)
    {
        window_.setGeometry(form.geometry());
        const auto copy = [&](const QLabel* shown) {
            auto* label = new QLabel(&window_);
            label->setGeometry(QRect(shown->mapTo(&form, QPoint(0, 0)), shown->size()));
            label->setFont(shown->font());
            label->setAlignment(shown->alignment());
            labels_.push_back(label);
        };
        for (int k = 8; k <= 15; ++k)
            copy(form.LBLMRG(k));
        copy(form.Rev_barcode());
        copy(form.LBLROLL1());
        const QLineEdit* shownField = form.TXTMEG_BARCODE(1);
        field_ = new QLineEdit(&window_);
        field_->setGeometry(QRect(shownField->mapTo(&form, QPoint(0, 0)), shownField->size()));
        field_->setFont(shownField->font());
        window_.show();
        field_->setFocus();
        QApplication::processEvents();
    }
    // An accepted roll: the detail row's shown columns, the roll and the
    // count, the merge field emptied; painted once.
    void accepted(const QStringList& detail, const QString& roll, const QString& count)
    {
        setDetail(detail);
        labels_[8]->setText(roll);
        labels_[9]->setText(count);
        field_->clear();
        QApplication::processEvents();
    }
    // A refused roll: its values, and the roll left selected in the field.
    void refused(const QStringList& detail, const QString& roll)
    {
        setDetail(detail);
        field_->setText(roll);
        field_->selectAll();
        QApplication::processEvents();
    }

private:
    void setDetail(const QStringList& detail)
    {
        for (int k = 0; k < 8 && k < detail.size(); ++k)
            labels_[size_t(k)]->setText(detail[k]);
    }

    QWidget window_;
    std::vector<QLabel*> labels_;
    QLineEdit* field_ = nullptr;
};

// The bare display of a roster: a plain table of the grid's size, five rows
// of worker texts, painted once.
class BareRosterDisplay
{
public:
    explicit BareRosterDisplay(const StationForm& form)
    {
        window_.setGeometry(form.geometry());
        table_ = new QTableWidget(5, 16, &window_);
        const RosterGrid* grid = form.SS2();
        table_->setGeometry(QRect(grid->mapTo(&form, QPoint(0, 0)), grid->size()));
        table_->setFont(grid->font());
        for (int c = 0; c < 16; ++c)
            table_->setColumnHidden(c, c % 2 == 0 || c > 8); // codes hidden, page 1 shown
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 16; ++c)
                table_->setItem(r, c, new QTableWidgetItem);
        window_.show();
        QApplication::processEvents();
    }
    void show(const std::vector<QStringList>& workers)
    {
        for (size_t i = 0; i < workers.size() && i < 40; ++i) {
            const int row = int(i % 5);
            const int pair = int(i / 5);
            table_->item(row, 2 * pair)->setText(workers[i][1]);
            table_->item(row, 2 * pair + 1)
                ->setText(workerDisplayText(workers[i][2], workers[i][1]));
        }
        QApplication::processEvents();
    }

private:
    QWidget window_;
    QTableWidget* table_ = nullptr;
};

// One station on one plant file, with its own direct connection.
struct Plant {
    QString folder;
    std::unique_ptr<CountingMessageBox> messages;
    std::unique_ptr<Station> station;
    std::unique_ptr<RawPlant> raw;
    std::string forgetMerge;
    sqlite3* stationHandle = nullptr;
    // The statements of an accepted and of a refused merge roll, the clock's
    // and the roster's, as the floor's connection runs them.
    std::unique_ptr<Prepared> q1, q2, d1, i1, c1, q1Refused, q2Refused, begin, commit, tick, roster;
    std::unique_ptr<BareScanDisplay> scanDisplay;
    std::unique_ptr<BareRosterDisplay> rosterDisplay;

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
        sqlite3* db = raw->handle();
        const auto prepare = [db](const Statement& statement) {
            return std::make_unique<Prepared>(db, statement);
        };
        q1 = prepare(rollExistenceQuery(kMergeRoll));
        q2 = prepare(rollDetailQuery(kMergeRoll));
        d1 = prepare(checkDuplicateQuery(kMergeRoll));
        i1 = prepare(checkInsertStatement(kMergeRoll, date, kTruck, worker));
        c1 = prepare(checkCountQuery(date, kTruck, worker));
        q1Refused = prepare(rollExistenceQuery(kOtherLot));
        q2Refused = prepare(rollDetailQuery(kOtherLot));
        begin = prepare(Statement(QStringLiteral("BEGIN IMMEDIATE")));
        commit = prepare(Statement(QStringLiteral("COMMIT")));
        tick = prepare(Statement(QStringLiteral(" SELECT GETDATE() ")));
        roster = prepare(rosterStatement(kRosterTeam));
        scanDisplay = std::make_unique<BareScanDisplay>(form);
        rosterDisplay = std::make_unique<BareRosterDisplay>(form);
    }

    // The floor of an accepted scan: the same statements, the same answer shown.
    void acceptedFloor()
    {
        q1->run();
        const QStringList detail = q2->run().front();
        begin->run();
        d1->run();
        i1->run();
        commit->run();
        const QString count = c1->run().front().front();
        scanDisplay->accepted(detail, kMergeRoll, count);
    }
    // The floor of a refused scan: the two reads, the roll's values shown.
    void refusedFloor()
    {
        q1Refused->run();
        scanDisplay->refused(q2Refused->run().front(), kOtherLot);
    }

    void forgetThroughStation() const
    {
        if (sqlite3_exec(stationHandle, forgetMerge.c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(stationHandle));
            std::exit(3);
        }
    }
    void forgetThroughFloor() const { raw->exec(forgetMerge); }

    QLineEdit* mergeField() const { return station->form().TXTMEG_BARCODE(1); }
};

std::vector<std::unique_ptr<Plant>> plants; // 10k, 100k, 1M

// The scan cases, for any plant type with a station, its floor and their removals.
template <typename P> void checkAccepted(benchmark::State& state, P& plant, int boxesBefore)
{
    if (plant.messages->shown != boxesBefore)
        state.SkipWithError(
            ("a scan was refused: " + plant.messages->last.text.toStdString()).c_str());
}

template <typename P> void scanAccepted(benchmark::State& state, P* plant)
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

template <typename P> void scanAcceptedFloor(benchmark::State& state, P* plant)
{
    for (auto _ : state) {
        state.PauseTiming();
        plant->forgetThroughFloor();
        state.ResumeTiming();
        plant->acceptedFloor();
    }
}

template <typename P> void scanRefused(benchmark::State& state, P* plant)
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

template <typename P> void scanRefusedFloor(benchmark::State& state, P* plant)
{
    for (auto _ : state)
        plant->refusedFloor();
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
        benchmark::DoNotOptimize(plant->tick->run());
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
    for (auto _ : state) {
        const std::vector<QStringList>& workers = plant->roster->run();
        if (workers.size() != 41)
            state.SkipWithError("team 2099 has not 41 active workers");
        plant->rosterDisplay->show(workers);
    }
}

// Single scans timed one by one, the station's and the floor's alternately:
// the median and the 99th percentile of each, as counters (microseconds).
constexpr int kTailScans = 1000;

double percentile(std::vector<double> times, double p)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(p * double(times.size())))];
}

void scanTails(benchmark::State& state, Plant* plant)
{
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::time_point from) {
        return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
    };
    std::vector<double> accepted, acceptedFloor, refused, refusedFloor;
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        for (int n = 0; n < kTailScans; ++n) {
            plant->forgetThroughStation();
            plant->mergeField()->setText(kMergeRoll);
            auto t = Clock::now();
            typeRollAndEnter(*plant->station, 1, kMergeRoll);
            QApplication::processEvents();
            accepted.push_back(micros(t));

            plant->raw->exec(plant->forgetMerge);
            t = Clock::now();
            plant->acceptedFloor();
            acceptedFloor.push_back(micros(t));

            plant->mergeField()->setText(kOtherLot);
            t = Clock::now();
            typeRollAndEnter(*plant->station, 1, kOtherLot);
            QApplication::processEvents();
            refused.push_back(micros(t));

            t = Clock::now();
            plant->refusedFloor();
            refusedFloor.push_back(micros(t));
        }
    }
    if (plant->messages->shown - boxes != kTailScans)
        state.SkipWithError("the tails' scans were not answered as expected");
    for (const auto& [name, times] :
         {std::pair{"accepted", &accepted}, std::pair{"accepted_floor", &acceptedFloor},
          std::pair{"refused", &refused}, std::pair{"refused_floor", &refusedFloor}}) {
        state.counters[std::string(name) + "_p50"] = percentile(*times, 0.50);
        state.counters[std::string(name) + "_p99"] = percentile(*times, 0.99);
    }
}

// For a profiler: only these functions' work is of interest (callgrind's
// --toggle-collect=*profiledScans*, *profiledFloors*, *profiledTicks*,
// *profiledRosters*).
template <typename P>
__attribute__((noinline)) void profiledScans(P* plant, int scans, bool refused)
{
    for (int n = 0; n < scans; ++n) {
        if (!refused)
            plant->forgetThroughStation();
        typeRollAndEnter(*plant->station, 1, refused ? kOtherLot : kMergeRoll);
        QApplication::processEvents();
    }
}

template <typename P>
__attribute__((noinline)) void profiledFloors(P* plant, int scans, bool refused)
{
    for (int n = 0; n < scans; ++n) {
        if (refused) {
            plant->refusedFloor();
        } else {
            plant->forgetThroughFloor();
            plant->acceptedFloor();
        }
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

template <typename Fn, typename P> void add(const char* name, Fn fn, P* plant)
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
    // or roster: N clock ticks or roster loads instead; floor: N scans of the floor.
    if (const int count = qEnvironmentVariableIntValue("ROLLCHECK_BENCH_PROFILE"); count > 0) {
        const QByteArray what = qgetenv("ROLLCHECK_BENCH_PROFILE_CASE");
        if (what == "tick") {
            profiledTicks(p10k, 2);
            profiledTicks(p10k, count);
        } else if (what == "floor") {
            const bool refused = qEnvironmentVariableIsSet("ROLLCHECK_BENCH_PROFILE_REFUSED");
            profiledFloors(p1m, 2, refused);
            profiledFloors(p1m, count, refused);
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

    add("scan_accepted/1m", scanAccepted<Plant>, p1m);
    add("scan_accepted_floor/1m", scanAcceptedFloor<Plant>, p1m);
    add("scan_refused/1m", scanRefused<Plant>, p1m);
    add("scan_refused_floor/1m", scanRefusedFloor<Plant>, p1m);
    add("scan_accepted/10k", scanAccepted<Plant>, p10k);
    add("scan_accepted/100k", scanAccepted<Plant>, p100k);
    add("clock_tick", clockTick, p10k);
    add("clock_tick_floor", clockTickFloor, p10k);
    add("roster", roster, p10k);
    add("roster_floor", rosterFloor, p10k);
    benchmark::RegisterBenchmark("scan_tails/1m", scanTails, p1m)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(1);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plants.clear();
    return 0;
}
