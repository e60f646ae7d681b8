#pragma once

#include "base/MessageBox.h"
#include "bench/PeakMemory.h"

#include <QString>
#include <memory>
#include <string>

struct sqlite3;
class Station;

// A message box that never waits for the operator: the benchmarks count the
// refusals instead of dismissing them.
class CountingMessageBox : public MessageBox
{
public:
    int shown = 0;
    Message last;

protected:
    void present(const Message& message) override;
};

// A plant folder as the station finds it at a workstation: the configuration
// file naming the plant database next to it (server "sqlite"), or the plant's
// SQL Server with its login, and the ODBC and FreeTDS files the station
// registers its data source in. Pointing the process at it (environment) is
// done by useFolder() before a station starts.
void writeStationConfig(const QString& folder, const QString& database,
                        const QString& server = QStringLiteral("sqlite"),
                        const QString& login = QStringLiteral("station"),
                        const QString& password = QStringLiteral("pw"));
void useFolder(const QString& folder);

// The ODBC drivers installed on this machine: the text of the odbcinst.ini
// that unixODBC reads (`odbcinst -j`), read before any useFolder changes
// ODBCSYSINI. Aborts when there is none.
QByteArray installedOdbcDrivers();
// Writes them into a plant folder: with ODBCSYSINI pointing there, a
// connection string naming a driver ({SQLite3}) finds it. unixODBC keeps the
// first ODBCSYSINI it reads for the rest of the process, so every folder of
// the process gets them.
void writeOdbcDrivers(const QString& folder, const QByteArray& drivers);

// The workstation's screen for the offscreen platform: one 1024 x 768 screen.
// Returns the QT_QPA_PLATFORM value to use.
QByteArray offscreenPlatform(const QString& folder);

// The station's work of a load, done the operator's way on the real form:
// a team-group button, the first worker of the roster, the truck typed and
// Enter, the base roll typed and Enter. Leaves the focus in the merge field.
void openLoad(Station& station, const QString& truck, const QString& baseRoll);

// A roll typed into a roll field, then Enter through the form's key handling.
void typeRollAndEnter(Station& station, int index, const QString& roll);

// A direct connection to a plant file through the SQLite C API.
class RawPlant
{
public:
    explicit RawPlant(const QString& file);
    ~RawPlant();
    RawPlant(const RawPlant&) = delete;
    RawPlant& operator=(const RawPlant&) = delete;

    sqlite3* handle() const { return db_; }
    // Runs statements that return no rows the bench reads; aborts on failure.
    void exec(const std::string& sql);
    // The first column of the first row as a number.
    long long count(const std::string& sql);
    // Prepare, step to the end, finalize: the engine's own cost of a statement.
    // Returns the number of rows; aborts on failure.
    int run(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

// Grows the check table to `rows` rows spread over dates, trucks and workers
// (roll numbers that are not produced rolls, so the scans stay free), and adds
// work team 2099 with 41 active workers. Idempotent.
void growPlant(const QString& file, long long rows);
