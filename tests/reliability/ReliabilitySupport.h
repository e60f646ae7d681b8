#pragma once

#include "tests/support/QStringPrinter.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The folder of the station driver and the other built programs.
QString binDir();

// Longer runs of the same tests (more rolls, more kills) when ROLLCHECK_SOAK is set.
bool soakRun();

// A figure of the run: printed at once, kept for the summary printed at the
// end of the test program, and appended to reliability-figures.txt in the
// build folder.
void recordFigure(const QString& name, const QString& value);

// The roll numbers of the plant the tests build: "1000000000001" upwards.
QString rollNumber(int n);

// A station folder: the scrambled configuration file naming an embedded plant
// database beside it, which holds `rolls` rolls of one kind (one lot, one
// worksheet, one combination, so any of them may follow any other in a load)
// and the active workers W1..W8 of the work team every team-group button loads.
// The database is in WAL mode, as the station leaves the plant's files, or in
// SQLite's default rollback-journal mode, as a file made with the sqlite3
// shell or copied in arrives.
class PlantFolder
{
public:
    enum class Journal { Wal, Rollback };
    explicit PlantFolder(int rolls, const QString& where = QString(),
                         Journal journal = Journal::Wal);

    QString path(const QString& name = QString()) const;
    QString databasePath() const { return path(QStringLiteral("plant.db")); }
    void writeConfig(const QString& password = QStringLiteral("pw"),
                     const QString& server = QStringLiteral("sqlite"),
                     const QString& exitPassword = QString());

    // The environment of a station using this folder, with its own runtime folder.
    QProcessEnvironment environment(const QString& runtimeDir) const;

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString dir_;
};

// Rows of a query on the plant file, columns joined by '|'.
QStringList queryRows(const QString& database, const QString& sql);

// The file's journal mode as a new connection finds it ("wal", "delete").
QString journalModeOf(const QString& database);

// "ok" when the file passes PRAGMA integrity_check, else what it found.
QString integrityOf(const QString& database);

// Every table of the file, row by row: equal digests, equal content.
QString digestOf(const QString& database, const QStringList& skipTables = {});

// One station process (tests/reliability/StationDriver.cpp), steered through
// its standard input.
class StationProcess
{
public:
    StationProcess(const PlantFolder& folder, const QString& runtimeDir,
                   const QStringList& args = {});
    ~StationProcess();

    bool started() const { return ready_; }
    // Sends commands without waiting; arguments are percent-encoded here.
    void send(const QString& verb, const QString& arg = QString());
    // The next reply line; an empty text when the station ended or gave no
    // answer within the bound (a hang).
    QString reply(int boundMs = 60000);
    QString command(const QString& verb, const QString& arg = QString(), int boundMs = 60000);

    // Waits for the end; the exit status, or -1 when it was killed or did not end.
    int finish(int boundMs = 60000);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void kill();
    qint64 pid() const { return process_.processId(); }
    QString log(); // standard error so far

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
    bool ready_ = false;
};
