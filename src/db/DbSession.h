#pragma once

#include "base/Result.h"
#include "db/DbConnection.h"
#include "db/JournalMode.h"
#include "db/ServerSecurity.h"

#include <QString>
#include <memory>

class EmbeddedConnection;
class OdbcConnection;

// The station's database session: one per run, from start-up to the end of
// the program. The server text picks the engine: "sqlite" (any case) opens the
// embedded engine on the file named by the database text; any other server is
// the plant's SQL Server, reached through unixODBC and FreeTDS.
class DbSession
{
public:
    DbSession();
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    void setServerName(const QString& server);
    void setUserID(const QString& login);
    void setPassword(const QString& password);
    void setDatabaseName(const QString& database);

    // Opens the connection from the four texts; the failure says why it
    // cannot be opened (the station then shows its initialisation failure and ends).
    Result<> Connect();

    // The connection the query objects bind to.
    DbConnection Connection() const;

    bool isEmbedded() const;
    // Whether a server text names the embedded engine ("sqlite", any case).
    static bool isEmbeddedServer(const QString& server);

    // The embedded file's journal mode as the open left it. Every open puts
    // the file in WAL mode where it can, and logs the switch, or why it could
    // not be made, in one line. Empty on SQL Server.
    const JournalMode& journalMode() const { return journal_; }

    // Bounds for the SQL Server path, in seconds: the login (a server that
    // accepts and never answers would otherwise hang the start for ever) and
    // every statement. Set before Connect.
    void setTimeouts(int loginSeconds, int querySeconds);

    // How the road to SQL Server is protected (db/ServerSecurity.h); the
    // safe form unless set before Connect.
    void setSecurity(const ServerSecurity& security);
    const ServerSecurity& security() const { return security_; }

    // Opens an ODBC connection from a connection string of its own (support
    // tools, and tests through the SQLite3 ODBC driver). Connect uses it for
    // SQL Server with the FreeTDS string. The failure carries the driver's
    // diagnostic messages.
    Result<> ConnectOdbc(const QString& connectionString);

    // The DSN-less FreeTDS string for a server text (parseServerText: "host"
    // or "host,port"), database, login and password, with the encryption
    // and TDS version of the security settings. The CA file, the name check
    // and TLS 1.0 FreeTDS takes only from a freetds.conf section named by
    // SERVERNAME: Connect writes one of its own (ServerSecurity::freeTdsSection)
    // and names it as confSection; without one the string names the SERVER.
    static QString freeTdsConnectionString(const QString& server, const QString& database,
                                           const QString& login, const QString& password,
                                           const ServerSecurity& security = {},
                                           const QString& confSection = {});

private:
    Result<> connectEmbedded();
    Result<> connectPlantServer();
    void closeConnection();

    // The engine of the open connection, which owns it; at most one is there.
    std::unique_ptr<EmbeddedConnection> embedded_;
    std::unique_ptr<OdbcConnection> odbc_;
    // There while a connection is open: what a query object's DbConnection
    // finds expired once it is closed.
    std::shared_ptr<const bool> open_;
    QString server_, login_, password_, database_;
    JournalMode journal_;
    int loginTimeout_ = 10;
    int queryTimeout_ = 30;
    ServerSecurity security_;
};
