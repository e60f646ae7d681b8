#pragma once

#include "Faults.h"
#include "PlantDatabase.h"
#include "RequestLog.h"
#include "SqlTypes.h"
#include "TdsWire.h"
#include "Tls.h"

#include <QHash>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <mutex>

// What every client's thread shares: the server's settings, the column
// types, the faults asked for and the record of requests.
struct ServerContext {
    QString plantPath;
    QString login;
    QString password;
    QString database;
    QString serverName;
    // The era of SQL Server it speaks as, and how it meets encryption.
    tds::Version version = tds::Version::Tds74;
    Encryption encryption = Encryption::None;
    TlsConfig tls;
    PlantTypes types;
    Faults faults;
    RequestLog log;
};

// One client connection, on its own thread: the pre-login and login, then
// every request until the client goes (or the server hangs up).
class ClientSession
{
public:
    ClientSession(ServerContext& server, int fd, int number);
    ~ClientSession();

    void run();
    // From another thread: the connection is cut now.
    void hangUp();

private:
    struct Call;
    // The pre-login, if the client sends one, and the TLS handshake it
    // leads to; the first message after it in `next`. False when the
    // connection ends there.
    bool preLogin(tds::Message& next);
    bool login(const tds::Message& message);
    // Where a request's data starts: after ALL_HEADERS from TDS 7.2.
    qsizetype afterHeaders(const tds::Message& message) const;
    bool batch(const tds::Message& message);
    bool rpc(const tds::Message& message);
    bool transaction(const tds::Message& message);
    void attention();

    // The common road of a request: recorded, its fault looked up, waited
    // (watching for a cancel), run, answered. False when the connection ends.
    bool answer(const QJsonObject& record, const QString& matchText,
                const std::function<void(tds::Tokens&, const Fault*)>& respond);
    // The tokens of an error asked for instead of running a statement.
    void injectedError(tds::Tokens& out, int number, const QString& statement,
                       const QString& value);
    bool runCall(Call& call, tds::Tokens& out, const Fault* fault);
    QJsonObject entry(const char* kind, const QString& text) const;

    ServerContext& server_;
    const int number_;
    std::mutex linkMutex_;
    std::unique_ptr<tds::Link> link_;
    std::unique_ptr<PlantDatabase> db_;
    QString user_;
    // The session's TDS version (the lower of the client's and the
    // server's) and its encryption: "none", "login" or "session".
    tds::Version version_ = tds::Version::Tds74;
    QString encryption_ = QStringLiteral("none");
    bool attentionSeen_ = false;
    bool closedSeen_ = false;
    qint64 lockWaitStart_ = 0;
    int nextHandle_ = 0;
    struct Prepared {
        QString statement;
        QString declaration;
    };
    QHash<int, Prepared> prepared_;
};
