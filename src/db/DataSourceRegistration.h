#pragma once

#include "base/Result.h"
#include "db/ServerSecurity.h"

#include <QString>
#include <QStringList>

// Writes where other programs at the plant (the report tools) find the
// production database:
//  - the ODBC system data source "TALVIX_VIET" in unixODBC's odbc.ini
//    (Database, Description, Driver, LastUser, Server, Port, TDS_Version,
//    Encryption) and "TALVIX_VIET" = "SQL Server" under [ODBC Data Sources];
//  - a section named after the server in FreeTDS's freetds.conf (host, port,
//    tds version, encryption, ca file, check certificate hostname, enable tls
//    v1), where FreeTDS finds it for that data source: a report tool takes
//    the same road as the station, encrypted and verified alike.
// Every other line and comment of both files is kept. The login password is
// written nowhere. A file that cannot be written (no rights, read-only file
// or file system) is skipped, the other still written, and the answer is a
// failure that names it. Running it again with the same facts leaves both
// files as they are. The station registers the facts of its
// configuration file (RegisterDataSource() in config/PlantSession.h).

// What the registration writes, read from the configuration file.
struct DataSourceFacts {
    QString server;          // field 1; "host,port" names another port than 14580
    QString login;           // field 2
    QString database;        // field 4
    ServerSecurity security; // rollcheck.ini's [database] choices
};

// Where it writes.
struct DataSourceFiles {
    QString odbcIni;     // unixODBC's system odbc.ini
    QString freeTdsConf; // FreeTDS's freetds.conf
    QString driver;      // the FreeTDS driver's name in odbcinst.ini
};

// The files unixODBC and FreeTDS read on this machine: odbc.ini in the folder
// named by ODBCSYSINI (else unixODBC's own system folder), freetds.conf named
// by FREETDSCONF (else /etc/freetds/freetds.conf), and the name under which
// odbcinst.ini lists the FreeTDS driver ("FreeTDS" when none is listed).
DataSourceFiles LocateDataSourceFiles();

// The registration, for given facts and files: the files that hold the data
// source now, or which could not be written.
Result<QStringList> RegisterDataSource(const DataSourceFacts& facts, const DataSourceFiles& files);

// For the embedded engine: the data source names the plant file through the
// SQLite3 ODBC driver (sqliteDriver, its name in odbcinst.ini), and no
// FreeTDS alias is written, there being no server to reach. Without that
// driver nothing is written, and the failure says so.
Result<QStringList> RegisterEmbeddedDataSource(const QString& plantFile, const QString& login,
                                               const QString& sqliteDriver,
                                               const DataSourceFiles& files);

// Replaces a text file's content in place of the old one: a fresh file in the
// same folder, with the old file's mode (0644 for a new file) and, where
// allowed, its owner, renamed over it. Nothing happens when the content is
// unchanged, or when the file is read-only (no write permission for its
// owner, or none for this process) or its folder cannot take a new file.
// Returns whether the file now holds the content.
bool ReplaceTextFile(const QString& path, const QByteArray& content);
