#pragma once

#include "base/Result.h"
#include "base/StationError.h"
#include "config/ConfigFile.h"
#include "station/Station.h"

#include <QLockFile>
#include <QString>
#include <memory>

class DbRecordset;
class DbSession;
class LoadSheetPrinting;
class ServerClockReader;

// What the start-up reads again from the configuration file once the session
// is open (the exit password, the report tools' data source): the station
// cannot go on without it, so a file gone or unreadable by then ends the
// program through the start-up's edge, with the number and text the station
// has always shown for it (53 "File not found", 75 "Path/File access error").
template <typename T> T configurationOrEnd(const Result<T>& read)
{
    if (!read)
        throw StationError(ConfigErrorNumber(read.error()), read.error());
    return read.value();
}

// The station program: the start-up that the station form's handlers run on
// (one station per session, the plant's session from the configuration file,
// the form's query object, the data-source registration, the panels placed)
// and the form's first showing.
class StationProgram : public Station
{
    Q_OBJECT
public:
    // The end of a station that cannot start for want of its configuration:
    // TALVIX_VIET.DAT missing, unreadable for the station's user, or naming
    // no server or no database. Trying again changes nothing until an
    // administrator writes the file, so the kiosk's unit does not restart the
    // station for this status (RestartPreventExitStatus=); 6 is what systemd
    // names NOTCONFIGURED. A server out of reach ends with 1 and is retried.
    static constexpr int kNoConfigurationStatus = 6;

    explicit StationProgram(MessageBox& messages, QObject* parent = nullptr);
    ~StationProgram() override;

    // The start-up sequence: single-instance test, database session, QueryRs,
    // data-source registration, panel placement. When the program must end (a
    // second copy, a failed initialisation) its box has been shown and
    // endStatus() holds the exit status: kNoConfigurationStatus without a
    // usable configuration, 1 otherwise.
    void Form_Load();
    // For the benchmarks only: Form_Load then opens the session with this ODBC
    // connection string (DbSession::ConnectOdbc) instead of the configuration
    // file's server, e.g. an SQLite file through the SQLite3 ODBC driver in
    // place of the plant's SQL Server. Set before Form_Load; nothing in the
    // configuration file reaches it.
    void setOdbcConnectionForBench(const QString& connectionString);
    // For the benchmarks only: the station's session, whose own connection
    // they take a roll out again through. Null before Form_Load.
    const DbSession* session() const { return session_.get(); }
    // For the benchmarks only: the reader of the server's clock (null on
    // the embedded engine), which they stop to count a tick's requests.
    ServerClockReader* clockReader() const { return clockReader_.get(); }

    // Shows the window full-screen and starts Timer1 (and, on the plant's
    // SQL Server, the reading of the server's clock the tick takes).
    void showStation();

private:
    bool OpenDatabaseSession();
    // The load sheet at OK, when rollcheck.ini names a queue.
    void setUpPrinting(StationSetup& setup);
    QString lockFilePath() const;

    QString benchOdbcConnection_; // see setOdbcConnectionForBench
    std::unique_ptr<QLockFile> instanceLock_;
    std::unique_ptr<DbSession> session_;
    // On a server reached through ODBC: the clock's own connection and thread.
    std::unique_ptr<ServerClockReader> clockReader_;
    std::unique_ptr<DbRecordset> QueryRs_;
    std::unique_ptr<DbRecordset> printRs_;
    std::unique_ptr<LoadSheetPrinting> printing_;
};
