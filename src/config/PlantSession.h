#pragma once

#include "base/Result.h"

#include <QString>

class DbSession;

// Where the plant's database is, as the configuration file names it.
struct PlantDatabase {
    QString configPath; // the configuration file the fields were read from
    QString server;     // field 1
    QString login;      // field 2
    QString password;   // field 3
    QString database;   // field 4, as written

    bool embedded() const;
    // The database the session opens: for the embedded engine the file,
    // named relative to the configuration file's folder (the record holds
    // 30 characters for it); for SQL Server the name as written.
    QString databaseToOpen() const;
};

// The four connection fields of the configuration file at configPath, or why
// it cannot be read (its message: "File not found", "Path/File access error").
Result<PlantDatabase> ReadPlantDatabase(const QString& configPath);

// Opens the plant's database the way every program of the station does: the
// four texts, the embedded file named relative to the configuration file's
// folder, and the [database] bounds of rollcheck.ini beside the file (a
// station must never wait on a server without bound). Fails, saying why,
// when the connection cannot be opened.
Result<> OpenPlantSession(DbSession& session, const PlantDatabase& plant);

// Registers the plant's data source for the report tools
// (db/DataSourceRegistration.h) with the server, login and database of the
// configuration file (ConfigFilePath()), read anew, as the station does at
// its start: what could not be written is logged in one notice that names
// the step that can write it (the station needs neither file). Fails, saying
// why, only when the configuration file cannot be read; nothing is
// registered then.
Result<> RegisterDataSource();

// The same registration from fields already read (rollcheck-config register,
// run as root, writes what a station that is not root cannot), with the
// rollcheck.ini beside the configuration file: the files written, or why
// the data source is not (wholly) there.
Result<QStringList> RegisterDataSourceOf(const PlantDatabase& plant);
