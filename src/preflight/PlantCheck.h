#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class DbRecordset;
class DbSession;
struct PlantDatabase;
struct PlantTable;
struct ServerAddress;

// One line of the pre-flight report: an item and what was found.
struct CheckLine {
    bool ok = false;
    QString item;
    QString detail;
    // Worth fixing, but the station runs with it: an ok line, said louder.
    bool warning = false;
};

// "ok      item: detail", "WARNING item: detail" or "FAILED  item: detail".
QString checkLineText(const CheckLine& line);

// The check an administrator runs before the first shift: the configuration
// read as the station reads it (and, run as root, whether the station's user
// may read it and rollcheck.ini), the connection, the server's clock, the
// embedded file's journal mode, the tables and columns the station names, the check table's unique
// index on the roll number, and every statement the station runs (the writes inside a transaction
// that is rolled back). Each line goes to the report as soon as it is known, so the lines made
// before a lost connection stay.
//
// The login password is never part of a line: any text from the driver or
// the server that holds it has it masked.
//
// A connection lost on the way raises StationError from the database
// components; the caller reports it.
class PlantCheck
{
public:
    using Report = std::function<void(const CheckLine&)>;
    explicit PlantCheck(Report report);

    // The clock of this machine, to compare with the server's (tests fix it).
    void setMachineClock(std::function<QDateTime()> clock);

    // The whole check from the configuration file at configPath. True when
    // every line is ok.
    bool run(const QString& configPath);

    // The configuration file read as the station reads it; when it cannot be
    // read, its failed line is reported and the failure says the same.
    Result<PlantDatabase> readSettings(const QString& configPath);

    // The checks of the database behind an open session. The password given
    // is masked in every text from the server.
    bool checkDatabase(DbSession& session, const QString& password = {});

private:
    void ok(const QString& item, const QString& detail);
    void failed(const QString& item, const QString& detail);
    void warned(const QString& item, const QString& detail);
    void checkExitPassword(const QString& configPath);
    struct AccessUser;
    static Result<AccessUser> accessUser();
    void checkStationAccess(const QString& file);
    CheckLine configurationAccess(const QString& configPath) const;
    void checkHandshake(const DbSession& session, const ServerAddress& address);
    QString masked(const QString& serverText) const;

    bool checkClock(DbRecordset& rs);
    void checkJournalMode(const DbSession& session);
    void checkTable(DbRecordset& rs, const PlantTable& table);
    void checkRollNumberIndex(DbRecordset& rs);
    void checkReads(DbRecordset& rs);
    void checkWrites(DbRecordset& rs);

    Report report_;
    std::function<QDateTime()> machineClock_;
    QString password_;
    bool allOk_ = true;
};
