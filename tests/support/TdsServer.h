#pragma once

#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

class DbSession;

// How the test server is started: the login it accepts and the database it
// holds, the era of SQL Server it speaks as and how it meets encryption.
// An empty text leaves the server's own default.
struct TdsServerOptions {
    QString login = QStringLiteral("station");
    QString password = QStringLiteral("station");
    QString database = QStringLiteral("TALVIX");
    quint16 port = 0;   // 0: the kernel chooses
    bool record = true; // every request written for requests(); off for long benchmark runs
    QString tdsVersion; // "7.0" .. "7.4" (default 7.4)
    QString encryption; // "none", "login", "session", "force" (default none)
    // The certificate it presents, by name in certificatesDir(): "server",
    // "self-signed", "other-name", "expired".
    QString certificate;
    QString tls; // the TLS versions it accepts: "1.0", "1.2", "1.3", "any" (default any)
    QStringList extraArguments;
};

// The test server of tests/tds (rollcheck-tds-server), started on a plant
// file for one test: a stand-in for the plant's SQL Server that the real
// FreeTDS ODBC driver reaches on loopback. It records every request, and
// takes fault commands while it runs (the list is at the top of
// tests/tds/main.cpp). The server ends when this handle goes.
class TdsServer
{
public:
    using Options = TdsServerOptions;

    // A parameter of an RPC as it went over the wire.
    struct Param {
        QString name;     // "@P1"
        QString type;     // the declared type: "varchar", "nvarchar", "int", "numeric(9,2)"...
        int size = 0;     // its maximum length in bytes as sent (-1 for max)
        QJsonValue value; // text, number or null
        bool output = false;
        QString text() const
        {
            return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        }
    };
    // One request, in the order they arrived over every client.
    struct Request {
        int seq = 0;
        int client = 0; // the client connection's number, from 1
        QString kind;   // "login", "batch", "rpc", "transaction", "attention"
        // Of a login, what was agreed: the TDS version ("7.3"), the
        // encryption ("none", "login", "session") and the TLS version
        // ("TLS1.2", empty without TLS).
        QString tdsVersion;
        QString encryption;
        QString tls;
        QString text;              // the statement (an RPC's statement, sp_execute's prepared one)
        QString procedure;         // of an RPC: sp_prepexec, sp_execute, sp_executesql...
        QString declaration;       // of an RPC: "@P1 varchar(8000)"
        int handle = 0;            // of an RPC: the prepared statement's handle
        std::vector<Param> params; // of an RPC: every parameter, the procedure's own too
        // The parameter of that name, or null.
        const Param* param(const QString& name) const;
    };

    // Starts the server and waits until it listens (see started()).
    explicit TdsServer(const QString& plantFile, const Options& options = Options());
    ~TdsServer();
    TdsServer(const TdsServer&) = delete;
    TdsServer& operator=(const TdsServer&) = delete;

    bool started() const { return port_ != 0; }
    // Why it did not start, or its standard error so far.
    QString errorText();

    quint16 port() const { return port_; }
    // The server text the station's configuration names: "127.0.0.1,PORT".
    QString serverText() const;
    const Options& options() const { return options_; }
    // Names this server, its login, password and database in a session, and
    // how to meet it: a server with a certificate encrypted whole and
    // verified against the tests' authority (TLS 1.0 allowed when that is
    // all it speaks); one without, with encryption requested (it has none to
    // give) and no certificate to verify; one of TDS 7.0, at 7.0 in the
    // clear.
    void configure(DbSession& session) const;
    // The same as the [database] lines of a station's rollcheck.ini.
    QString iniSettings() const;

    // A command line for the server; its one-line answer ("ok", "ok N",
    // "error: ..."), or an empty text when it gave none within the bound.
    QString command(const QString& line, int boundMs = 30000);

    // Every request so far, from the record.
    std::vector<Request> requests() const;
    // Those of a kind whose text holds a part.
    std::vector<Request> requests(const QString& kind, const QString& textPart) const;
    QString recordPath() const;

    // Ends the server (standard input closed); its exit status, -1 when it
    // had to be killed.
    int stop(int boundMs = 30000);

    // The folder of the certificates the build makes for the server
    // (tests/tds/make-certificates), beside the programs' folder, and the
    // authority that signed them: what a client's "ca file" names.
    static QString certificatesDir();
    static QString caFile();

private:
    QString readLine(int boundMs);

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString startError_;
};
