#include "db/DbSession.h"

#include "base/Log.h"
#include "db/EmbeddedConnection.h"
#include "db/FreeTdsConfHeld.h"
#include "db/OdbcConnection.h"
#include "db/OdbcDriver.h"
#include "db/PlantSchema.h"
#include "db/ServerAddress.h"
#include "db/ServerHandshake.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace
{

// An ODBC attribute value: wrapped in braces (a closing brace doubled) when it
// holds a character that would end or split the attribute.
QString odbcValue(const QString& value)
{
    static const QString special = QStringLiteral(";{}=");
    bool plain = value.trimmed() == value;
    for (const QChar c : value)
        if (special.contains(c))
            plain = false;
    if (plain)
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

// A file that is no SQLite database, or one without the plant's tables,
// fails here rather than at the first roll: one statement, prepared once
// and run for each table (each preparation costs more than its run).
Result<> plantTablesIn(sqlite3* handle, const QString& database)
{
    sqlite3_stmt* stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(
        handle, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1,
        &stmt, nullptr);
    Result<> found = Result<>::failure(QString());
    for (const char* const* name = plantTableNames(); *name; ++name) {
        int rc = prepared;
        if (rc == SQLITE_OK) {
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, *name, -1, SQLITE_STATIC);
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                found = {};
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            found = Result<>::failure(QString::fromUtf8(sqlite3_errmsg(handle)));
            break;
        }
        if (rc == SQLITE_DONE) {
            found = Result<>::failure(QStringLiteral("not a plant database (table %1 missing): %2")
                                          .arg(QString::fromLatin1(*name), database));
            break;
        }
    }
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

DbSession::DbSession() = default;

DbSession::~DbSession()
{
    closeConnection();
}

void DbSession::setServerName(const QString& server)
{
    server_ = server;
}
void DbSession::setUserID(const QString& login)
{
    login_ = login;
}
void DbSession::setPassword(const QString& password)
{
    password_ = password;
}
void DbSession::setDatabaseName(const QString& database)
{
    database_ = database;
}

void DbSession::setTimeouts(int loginSeconds, int querySeconds)
{
    loginTimeout_ = loginSeconds;
    queryTimeout_ = querySeconds;
}

void DbSession::setSecurity(const ServerSecurity& security)
{
    security_ = security;
}

DbConnection DbSession::Connection() const
{
    if (embedded_)
        return {embedded_.get(), embedded_.get(), nullptr, open_};
    return {odbc_.get(), nullptr, odbc_.get(), open_};
}

bool DbSession::isEmbedded() const
{
    return isEmbeddedServer(server_);
}
bool DbSession::isEmbeddedServer(const QString& server)
{
    return server.trimmed().compare(u"sqlite", Qt::CaseInsensitive) == 0;
}
void DbSession::closeConnection()
{
    journal_ = {};
    open_.reset();
    // Each engine frees its statements before it closes its connection.
    embedded_.reset();
    odbc_.reset();
}

Result<> DbSession::Connect()
{
    closeConnection();
    if (isEmbedded())
        return connectEmbedded();
    return connectPlantServer();
}

Result<> DbSession::connectPlantServer()
{
    if (const QString refused = settingsRefusal(security_); !refused.isEmpty())
        return Result<>::failure(refused);
    const ServerAddress address = parseServerText(server_);
    const QString section = security_.freeTdsSection(address.host, address.host, address.port);
    if (section.isEmpty())
        return Result<>::failure(
            QStringLiteral("the server name or a [database] setting holds a character FreeTDS "
                           "cannot be given: %1")
                .arg(server_));
    // FreeTDS agrees to encrypt the login only where the server offers no
    // more, whatever it was asked: a session that must be encrypted whole
    // looks at the server's offer first (one round trip, nothing secret sent).
    if (security_.encryption == ServerSecurity::Encryption::Require) {
        const ServerHandshake offer =
            lookAtHandshake(address, security_, loginTimeout_, HandshakeDepth::PreLogin);
        if (const QString refused = handshakeRefusal(offer, security_); !refused.isEmpty())
            return Result<>::failure(refused);
        // Not reached, or silent: FreeTDS would only wait as long again.
        if (offer.reach == ServerHandshake::Reach::Unreachable)
            return Result<>::failure(offer.error);
    }
    QTemporaryDir folder;
    QFile conf(folder.filePath(QStringLiteral("freetds.conf")));
    if (!folder.isValid() || !conf.open(QIODevice::WriteOnly) ||
        conf.write("[global]\n" + section.toUtf8()) < 0 || !conf.flush())
        return Result<>::failure(
            QStringLiteral("FreeTDS's settings cannot be written: %1").arg(conf.errorString()));
    conf.close();
    Result<> opened;
    {
        const FreeTdsConfHeld held(conf.fileName());
        opened = ConnectOdbc(freeTdsConnectionString(server_, database_, login_, password_,
                                                     security_, address.host));
    }
    if (opened.ok() || security_.encryption == ServerSecurity::Encryption::Off)
        return opened;
    // FreeTDS says only that the connection failed; the handshake says why.
    const ServerHandshake handshake =
        lookAtHandshake(address, security_, loginTimeout_, HandshakeDepth::Tls);
    const QString cause = handshakeRefusal(handshake, security_);
    if (cause.isEmpty())
        return opened;
    return Result<>::failure(opened.error() + QStringLiteral(" (") + cause + u')');
}

Result<> DbSession::connectEmbedded()
{
    // The embedded engine opens a plant database that exists: a missing path
    // must not leave an empty new file behind.
    const QFileInfo file(database_);
    if (!file.isFile())
        return Result<>::failure(QStringLiteral("database file not found: %1").arg(database_));
    Result<std::unique_ptr<EmbeddedConnection>> opened =
        EmbeddedConnection::open(file.absoluteFilePath());
    if (!opened)
        return Result<>::failure(opened);
    std::unique_ptr<EmbeddedConnection> embedded = std::move(opened).value();
    if (const Result<> plant = plantTablesIn(embedded->handle(), database_); !plant)
        return plant;
    // Only now, on a plant file the connection has read: the mode is kept in
    // the file's header, and a file already in WAL mode shows it only then.
    journal_ = useWriteAheadLog(embedded->handle());
    if (const QString line = journalModeLogLine(journal_); !line.isEmpty())
        stationLog(line);
    embedded_ = std::move(embedded);
    open_ = std::make_shared<const bool>(true);
    return {};
}

QString DbSession::freeTdsConnectionString(const QString& server, const QString& database,
                                           const QString& login, const QString& password,
                                           const ServerSecurity& security,
                                           const QString& confSection)
{
    const ServerAddress address = parseServerText(server);
    const QString where = confSection.isEmpty()
                              ? QStringLiteral("SERVER=") + odbcValue(address.host)
                              : QStringLiteral("SERVERNAME=") + odbcValue(confSection);
    return QStringLiteral("DRIVER=%1;%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6;"
                          "ClientCharset=UTF-8;TDS_Version=%7;Encryption=%8")
        .arg(odbcValue(installedFreeTdsDriver()), where, QString::number(address.port),
             odbcValue(database), odbcValue(login), odbcValue(password),
             odbcValue(security.tdsVersion), ServerSecurity::encryptionWord(security.encryption));
}

Result<> DbSession::ConnectOdbc(const QString& connectionString)
{
    closeConnection();
    Result<std::unique_ptr<OdbcConnection>> connected =
        OdbcConnection::connect(connectionString, loginTimeout_, queryTimeout_);
    if (!connected)
        return Result<>::failure(connected);
    odbc_ = std::move(connected).value();
    open_ = std::make_shared<const bool>(true);
    return {};
}
