/*
 * Prepares and drives the benchmarks' plant: a message box that counts instead of waiting, and a
 * plant folder with its configuration file, environment, ODBC drivers and offscreen screen.
 * Helpers work the station's form by sending real key events, a raw SQLite connection runs
 * statements, and a filler grows the check table. Failures of the setup and SQLite helpers print a
 * "bench:" line to stderr and exit with status 3, so a run never continues on half a plant.
 * useFolder only sets environment variables, so it must run before the station it serves starts.
 */
#include "bench/BenchPlant.h"

#include "config/ConfigWriter.h"
#include "station/FunctionButtons.h"
#include "station/RollChecking.h"
#include "station/Station.h"
#include "station/WorkerRoster.h"
#include "ui/StationForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

void CountingMessageBox::present(const Message& message)
{
    ++shown;
    last = message;
}

namespace
{

// With a null handle the reason after the colon is left empty; status 3 matches the other setup
// failures.
[[noreturn]] void fail(const char* what, sqlite3* db)
{
    std::fprintf(stderr, "bench: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(3);
}

// sendEvent delivers synchronously, so the form's key handling has run by the time this returns;
// the release follows the press as a real keyboard would.
void pressEnter(QWidget* field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &release);
}

} // namespace

void writeStationConfig(const QString& folder, const QString& database, const QString& server,
                        const QString& login, const QString& password)
{
    const ConfigRecord record{server, login, password, database, QString()};
    const Result<QByteArray> text = LayOutConfigFile(record);
    // A failure to lay out the record or to write the fixed-name file in the folder ends the bench
    // the same way.
    if (!text.ok() ||
        !WriteConfigFile(QDir(folder).filePath(QStringLiteral("TALVIX_VIET.DAT")), text.value())
             .ok()) {
        std::fprintf(stderr, "bench: cannot write the configuration in %s\n", qPrintable(folder));
        std::exit(3);
    }
}

void useFolder(const QString& folder)
{
    // Made absolute so the variables still name the folder if the working directory changes.
    const QByteArray path = QDir(folder).absolutePath().toUtf8();
    qputenv("STATION_SYSTEM_DIR", path);
    qputenv("ODBCSYSINI", path);
    qputenv("FREETDSCONF", path + "/freetds.conf");
    // The single-instance lock lives in the runtime folder: one per station,
    // so several stations can run side by side in the bench process.
    const QString runtime = QDir(folder).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Qt expects the runtime folder to be owner-only (0700) and warns otherwise.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

QByteArray installedOdbcDrivers()
{
    QProcess odbcinst;
    // The DRIVERS line looks like "DRIVERS....: /path/odbcinst.ini"; the text after the first
    // colon is the path, and a later DRIVERS line would win.
    odbcinst.start(QStringLiteral("odbcinst"), {QStringLiteral("-j")});
    odbcinst.waitForFinished();
    QString path;
    for (const QByteArray& line : odbcinst.readAllStandardOutput().split('\n'))
        if (line.startsWith("DRIVERS"))
            path = QString::fromLocal8Bit(line.mid(line.indexOf(':') + 1).trimmed());
    QFile file(path);
    // No DRIVERS line leaves the path empty, which is treated like an unreadable file.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench: no ODBC drivers found (odbcinst -j: \"%s\")\n",
                     qPrintable(path));
        std::exit(3);
    }
    return file.readAll();
}

void writeOdbcDrivers(const QString& folder, const QByteArray& drivers)
{
    QFile file(QDir(folder).filePath(QStringLiteral("odbcinst.ini")));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(drivers) != drivers.size()) {
        std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(3);
    }
}

QByteArray offscreenPlatform(const QString& folder)
{
    const QString config = QDir(folder).filePath(QStringLiteral("screen.json"));
    QFile json(config);
    if (json.open(QIODevice::WriteOnly))
        json.write(R"({"screens":[{"name":"station","x":0,"y":0,"width":1024,"height":768,)"
                   R"("logicalDpi":96,"logicalWidth":1024,"logicalHeight":768}]})");
    // For folder /tmp/p this yields "offscreen:configfile=/tmp/p/screen.json".
    return "offscreen:configfile=" + config.toUtf8();
}

void openLoad(Station& station, const QString& truck, const QString& baseRoll)
{
    StationForm& form = station.form();
    station.buttons().BTN_S_Click(1);
    // Column 2 shows the first worker; column 1 holds the worker's code.
    station.workers().SS2_Click(2, 1);
    form.TXTTRUCK_NO()->setText(truck);
    pressEnter(form.TXTTRUCK_NO());
    typeRollAndEnter(station, 0, baseRoll);
}

void typeRollAndEnter(Station& station, int index, const QString& roll)
{
    // Index 0 is the base roll's field, as openLoad uses it.
    QLineEdit* field = station.form().TXTMEG_BARCODE(index);
    field->setText(roll);
    pressEnter(field);
}

RawPlant::RawPlant(const QString& file)
{
    // Opened without SQLITE_OPEN_CREATE: the plant file must already exist, or the bench ends with
    // "open".
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        fail("open", db_);
    // Waits up to 5 seconds on a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
}

RawPlant::~RawPlant()
{
    sqlite3_close_v2(db_);
}

void RawPlant::exec(const std::string& sql)
{
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql.c_str(), db_);
}

// Returns -1 when the statement yields no row.
long long RawPlant::count(const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(sql.c_str(), db_);
    long long value = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

int RawPlant::run(const std::string& sql)
{
    // Each pass prepares one statement and moves to its tail, so "SELECT 1; SELECT 2" counts 2
    // rows in all.
    const char* next = sql.c_str();
    const char* const end = next + sql.size();
    int rows = 0;
    while (next < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, next, int(end - next), &stmt, &tail) != SQLITE_OK)
            fail(next, db_);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ++rows;
        if (rc != SQLITE_DONE)
            fail(next, db_);
        sqlite3_finalize(stmt);
        next = tail;
    }
    return rows;
}

void growPlant(const QString& file, long long rows)
{
    RawPlant plant(file);
    // Team 2099 is added only once: workers 99001 to 99045, where numbers 1 to 41 get USE_OX '0'
    // and 42 to 45 get '1'.
    if (plant.count("SELECT COUNT(*) FROM TCFUSER WHERE TEAM_CODE = '2099'") == 0) {
        // One transaction makes the 45 inserts commit together and quickly.
        plant.exec("BEGIN");
        for (int n = 1; n <= 45; ++n) {
            char sql[200];
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO TCFUSER (EMP_CODE, EMP_KNAME, TEAM_CODE, USE_OX) "
                          "VALUES ('99%03d', '작업자 %03d', '2099', '%s')",
                          n, n, n <= 41 ? "0" : "1");
            plant.exec(sql);
        }
        plant.exec("COMMIT");
    }
    const long long have = plant.count("SELECT COUNT(*) FROM MK_CHK_ROLLNUM");
    // Only the missing rows are added, continuing the roll numbers from the rows already there.
    if (have >= rows)
        return;
    plant.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    const char* sql = "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                      "CHULHA_CHK, INS_DATE) VALUES (?1, ?2, ?3, ?4, 'N', ?5)";
    if (sqlite3_prepare_v2(plant.handle(), sql, -1, &insert, nullptr) != SQLITE_OK)
        fail(sql, plant.handle());
    // About 300 rolls a day, a truck per 30 rolls, 60 workers: years of history.
    for (long long i = have; i < rows; ++i) {
        char roll[24], date[32], truck[8], worker[8], stamp[48];
        // "8" then twelve digits: i = 0 gives roll 8000000000001.
        std::snprintf(roll, sizeof roll, "8%012lld", i + 1);
        // Three hundred rolls a day on a calendar of 28-day months and 336-day years; for i =
        // 100000, day = 333 gives 2000/12/26.
        const long long day = i / 300;
        std::snprintf(date, sizeof date, "%04lld/%02lld/%02lld", 2000 + day / 336,
                      1 + day / 28 % 12, 1 + day % 28);
        // The truck changes every 30 rolls and cycles through 1 to 90; i = 100000 gives truck 4.
        std::snprintf(truck, sizeof truck, "%lld", 1 + i / 30 % 90);
        // Workers 60001 to 60060 take turns roll by roll.
        std::snprintf(worker, sizeof worker, "60%03lld", 1 + i % 60);
        // The date's ten characters with dashes: 2000/12/26 becomes "2000-12-26 10:00:00".
        std::snprintf(stamp, sizeof stamp, "%.10s 10:00:00", date);
        for (char& c : stamp)
            if (c == '/')
                c = '-';
        // SQLITE_TRANSIENT makes SQLite copy the text, since these buffers are rewritten on the
        // next pass.
        sqlite3_bind_text(insert, 1, roll, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, truck, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, worker, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, stamp, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail("grow the check table", plant.handle());
        // Reset lets the same prepared statement step again with the next row's bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    plant.exec("COMMIT");
    // Refreshes the planner's statistics so queries see the grown table's size.
    plant.exec("ANALYZE");
}
