// rollcheck-tds-server: a stand-in for the plant's SQL Server, for tests.
//
// It speaks TDS 7.0 to 7.4 on 127.0.0.1 to the FreeTDS ODBC driver, as the
// station, rollcheck-report and rollcheck-config reach the plant's server,
// encrypted as SQL Server encrypts in TDS 7.x where asked, and runs what
// they send on an SQLite plant file (rollcheck-demo-db makes one) through
// the station's own T-SQL dialect layer. One thread per client, one SQLite
// connection per client.
//
//   rollcheck-tds-server --plant FILE [--port N] [--login NAME] [--password PW]
//                        [--database NAME] [--record FILE] [--types FILE]
//                        [--server-name NAME] [--tds-version 7.0|7.1|7.2|7.3|7.4]
//                        [--encryption none|login|session|force
//                         --certificate PEM --key PEM [--tls 1.0|1.2|1.3|any]]
//
// --port 0 (the default) lets the kernel choose. When it is ready it prints
// "listening PORT" on standard output. --record writes every request as a
// JSON line (tests/support/TdsServer.h reads them); a login's line also
// holds what was agreed: "tds_version" ("7.3"), "encryption" ("none",
// "login", "session") and "tls" ("TLS1.2", empty without TLS). --types
// names the CREATE TABLE script that gives the columns their SQL Server
// types; the default is schema/plant-sqlserver.sql as it was at build time.
// It ends cleanly on SIGTERM, on "quit", and when its standard input closes,
// so a test that dies leaves no server behind.
//
// --tds-version (default 7.4) is the era of SQL Server it speaks as: 7.0
// SQL Server 7.0 (product 7.00.623), 7.1 SQL Server 2000 (8.00.194), 7.2
// SQL Server 2005 (9.00.1399), 7.3 SQL Server 2008 (10.00.1600), 7.4 SQL
// Server 2012 and later (15.0.2000). A session speaks the lower of the
// client's version (its LOGIN7) and the server's, and LOGINACK says so; what
// that version lacks is neither sent nor read: collations (in ENVCHANGE 7 and
// in the type of every character column and parameter) from 7.1, before
// which a client converts varchar by the character set ENVCHANGE 3 names
// (cp949); ALL_HEADERS, 8-byte row counts in DONE, 4-byte user types and
// line numbers, the transaction ENVCHANGEs 8, 9, 10 and the transaction
// manager's requests from 7.2; varchar(max) and its kin from 7.2, text,
// ntext and image before. SQL Server 7.0 knows no pre-login and hangs up on
// a client that sends one; a 7.0 client logs in without one, and every
// version takes it, at 7.0.
//
// --encryption (default none) is how it meets a client's ENCRYPTION in the
// pre-login (FreeTDS says NOT_SUP with encryption off, OFF with request, ON
// with require). The TLS handshake travels in PRELOGIN packets; after it the
// TLS records go bare on the socket.
//   none     no certificate: it answers NOT_SUP; everything in the clear (a
//            client that requires encryption gives up)
//   login    it answers OFF to OFF and ON: the handshake, the LOGIN7 in TLS,
//            then the session in the clear; NOT_SUP to NOT_SUP, all clear
//   session  a certificate without force: ON to ON (the whole session in
//            TLS), OFF to OFF (the login only), NOT_SUP to NOT_SUP (clear)
//   force    "force encryption": REQ to OFF and ON, the whole session in
//            TLS; REQ to NOT_SUP, then it hangs up; and it hangs up on a 7.0
//            client's login, which cannot encrypt
// Every stance but none needs --certificate and --key (PEM; the build makes
// a set with tests/tds/make-certificates); a 7.0 server cannot encrypt.
// --tls (default any) is the TLS versions it accepts: 1.0 (1.0 only, as an
// unpatched SQL Server 2008), 1.2, 1.3, or any (1.2 and 1.3: TLS 1.2 with a
// client that offers it, as SQL Server in TDS 7.x, where 1.3 comes with TDS
// 8 only; 1.3 with a client that offers nothing older). FreeTDS with GnuTLS
// cannot end a TLS 1.3 handshake inside the pre-login (its last handshake
// message goes out in front of its login, in a TLS record): with --tls 1.3
// it never connects. The fault commands below work the same over TLS.
//
// Commands, one a line on standard input, each answered with one line, "ok"
// or "error: ..." (PATTERN is the rest of the line, matched in any case
// against the request's text: the batch, the RPC's procedure name and
// statement, "BEGIN TRANSACTION", "COMMIT TRANSACTION" or "ROLLBACK
// TRANSACTION" for the transaction manager's requests, "LOGIN7 user=U
// database=D" for a login; an empty pattern matches every request. A fault
// is used once, unless "every" follows its name):
//
//   drop-before [every] PATTERN      close the connection when the request
//                                    arrives, before running it
//   drop-after [every] PATTERN       run it, then close before any reply: the
//                                    client cannot tell whether it was done.
//                                    In a request of several statements, the
//                                    statements run up to the first that holds
//                                    PATTERN; an open transaction is rolled back
//   drop-mid [every] PATTERN         as drop-after, but half of the reply is
//                                    sent before the close
//   stall [every] MS PATTERN         wait MS ms before running it; a cancel
//                                    (attention) meanwhile is answered at once
//                                    and the request is not run
//   error [every] NUMBER PATTERN     answer SQL Server's error NUMBER instead
//                                    of running it: 2627, 2601 (duplicate key,
//                                    with the first parameter as the value),
//                                    1205 (deadlock victim: the open transaction
//                                    is rolled back), 1222, 4060, 18456; any
//                                    other number with a text of its own
//   delay MS                         wait MS ms before every reply (0: none)
//   refuse-logins on|off             answer every login with error 18456
//   away                             close every connection, stop listening
//   back                             listen again on the same port
//   clients                          "ok N": the connections open now
//   clock YYYY-MM-DD HH:MM:SS        GETDATE() answers that time from now on
//                                    ("clock now": this machine's clock again)
//   clear                            forget every fault, the delay, the refusal
//   quit                             end
//
// Limits: it is not SQL Server.
// - Locking is SQLite's: a transaction (the transaction manager's BEGIN,
//   BEGIN TRAN, implicit transactions) is BEGIN IMMEDIATE and holds the whole
//   file's write lock until it ends, where SQL Server locks rows; a waiting
//   statement gives up after a minute with error 1222 (SQL Server waits for
//   ever). A reader sees the last committed data at once where SQL Server's
//   READ COMMITTED would wait for the writer. No isolation levels, no
//   savepoints.
// - No optimiser or plans; sorting is SQLite's (the RTRIM collation of the
//   key columns), not Korean_Wansung's.
// - No MARS, no TDS 8 (TLS before the pre-login), no client certificates,
//   no Windows logins, no bulk load, no server cursors: a client that opens
//   one with sp_cursoropen (Qt's QODBC does, for its SET QUOTED_IDENTIFIER ON
//   at every login) has its statement run as it is and cursor 0 returned;
//   no other sp_cursor*.
//   No stored procedures but sp_executesql, sp_prepare (which answers the
//   statement's columns), sp_execute, sp_prepexec and sp_unprepare.
// - T-SQL beyond what the station's dialect layer translates (ISNULL,
//   DATEPART, SET NOCOUNT ON, GETDATE) and the little done here
//   (transactions, SET, USE, IF @@TRANCOUNT > 0, @@ variables, N'' literals,
//   statements without semicolons) fails as SQLite fails it, answered with a
//   plausible SQL Server error. A batch is not compiled whole: a statement
//   that fails leaves those before it done.
// - Column types come from the types script by the column's table, and for
//   expressions from the select list's text. A text longer than its varchar
//   column is refused (error 2628); numbers and dates are not checked
//   against their columns.
// - The sys catalogue (sys.objects, sys.tables, sys.columns, sys.indexes,
//   sys.index_columns, OBJECT_ID) is made from the plant file's schema at
//   each login and does not follow later DDL.
#include "ClientSession.h"
#include "Listener.h"
#include "PlantDatabase.h"
#include "PlantSqlServerText.h"
#include "db/SqliteDialect.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace
{

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void say(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// The server's clock: this machine's, or a time a test set. Every client
// thread reads it through GETDATE().
std::mutex g_clockLock;
QDateTime g_clockTime;

QDateTime serverClock()
{
    const std::lock_guard<std::mutex> hold(g_clockLock);
    return g_clockTime.isValid() ? g_clockTime : QDateTime::currentDateTime();
}

QString setClock(const QString& text)
{
    QDateTime time;
    if (text != u"now") {
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!time.isValid())
            return QStringLiteral("error: a time is YYYY-MM-DD HH:MM:SS or now");
    }
    const std::lock_guard<std::mutex> hold(g_clockLock);
    g_clockTime = time;
    return QStringLiteral("ok");
}

QString command(const QString& line, Listener& listener, ServerContext& server, bool& quit)
{
    const QString verb = line.trimmed().section(u' ', 0, 0);
    if (verb == u"quit") {
        quit = true;
        return QStringLiteral("ok");
    }
    if (verb == u"away") {
        listener.away();
        return QStringLiteral("ok");
    }
    if (verb == u"back") {
        QString error;
        return listener.back(&error) ? QStringLiteral("ok") : QStringLiteral("error: ") + error;
    }
    if (verb == u"clients")
        return QStringLiteral("ok %1").arg(listener.clients());
    if (verb == u"clock")
        return setClock(line.trimmed().section(u' ', 1));
    return server.faults.command(line);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    sqlitedialect::setEmbeddedClock(serverClock);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A TDS server over an SQLite plant file, for tests."));
    const QCommandLineOption plant(QStringLiteral("plant"), QStringLiteral("The plant file."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The port (0: any)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("The accepted login."),
                                   QStringLiteral("NAME"), QStringLiteral("station"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Its password."),
                                      QStringLiteral("PW"), QStringLiteral("station"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The database it holds."),
                                      QStringLiteral("NAME"), QStringLiteral("TALVIX"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Every request as a JSON line."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption types(QStringLiteral("types"),
                                   QStringLiteral("The SQL Server CREATE TABLE script."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption serverName(QStringLiteral("server-name"),
                                        QStringLiteral("The server's name in its messages."),
                                        QStringLiteral("NAME"), QStringLiteral("PLANTSQL"));
    const QCommandLineOption tdsVersion(QStringLiteral("tds-version"),
                                        QStringLiteral("The TDS version it speaks: 7.0 to 7.4."),
                                        QStringLiteral("V"), QStringLiteral("7.4"));
    const QCommandLineOption encryption(
        QStringLiteral("encryption"),
        QStringLiteral("How it meets encryption: none, login, session or force."),
        QStringLiteral("STANCE"), QStringLiteral("none"));
    const QCommandLineOption certificate(QStringLiteral("certificate"),
                                         QStringLiteral("The certificate it presents (PEM)."),
                                         QStringLiteral("PEM"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("The certificate's private key (PEM)."),
                                 QStringLiteral("PEM"));
    const QCommandLineOption tls(QStringLiteral("tls"),
                                 QStringLiteral("The TLS versions it accepts: 1.0, 1.2, 1.3 or "
                                                "any (1.2 and 1.3)."),
                                 QStringLiteral("V"), QStringLiteral("any"));
    parser.addOptions({plant, port, login, password, database, record, types, serverName,
                       tdsVersion, encryption, certificate, key, tls});
    parser.addHelpOption();
    parser.process(app);

    ServerContext server;
    server.plantPath = parser.value(plant);
    server.login = parser.value(login);
    server.password = parser.value(password);
    server.database = parser.value(database);
    server.serverName = parser.value(serverName);
    if (server.plantPath.isEmpty() || !QFile::exists(server.plantPath)) {
        std::fprintf(stderr, "rollcheck-tds-server: --plant names no file\n");
        return 2;
    }
    const std::optional<tds::Version> version = tds::versionNamed(parser.value(tdsVersion));
    if (!version) {
        std::fprintf(stderr, "rollcheck-tds-server: --tds-version is 7.0, 7.1, 7.2, 7.3 or 7.4\n");
        return 2;
    }
    server.version = *version;
    const std::optional<Encryption> stance = encryptionNamed(parser.value(encryption));
    if (!stance) {
        std::fprintf(stderr,
                     "rollcheck-tds-server: --encryption is none, login, session or force\n");
        return 2;
    }
    server.encryption = *stance;
    if (!QStringList{"1.0", "1.2", "1.3", "any"}.contains(parser.value(tls))) {
        std::fprintf(stderr, "rollcheck-tds-server: --tls is 1.0, 1.2, 1.3 or any\n");
        return 2;
    }
    QString error;
    if (server.encryption != Encryption::None) {
        // SQL Server 7.0 has no pre-login in which to agree on encryption.
        if (server.version == tds::Version::Tds70) {
            std::fprintf(stderr, "rollcheck-tds-server: a TDS 7.0 server cannot encrypt\n");
            return 2;
        }
        if (!server.tls.load(parser.value(certificate), parser.value(key), parser.value(tls),
                             &error)) {
            std::fprintf(stderr, "rollcheck-tds-server: %s\n", qPrintable(error));
            return 2;
        }
    }
    QString script = QString::fromUtf8(plantsqlserver::Script);
    if (parser.isSet(types)) {
        QFile file(parser.value(types));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "rollcheck-tds-server: cannot read %s\n",
                         qPrintable(parser.value(types)));
            return 2;
        }
        script = QString::fromUtf8(file.readAll());
    }
    if (!server.types.parse(script, &error)) {
        std::fprintf(stderr, "rollcheck-tds-server: the types script: %s\n", qPrintable(error));
        return 2;
    }
    PlantDatabase::describeCatalogue(server.types);
    if (parser.isSet(record) && !server.log.open(parser.value(record))) {
        std::fprintf(stderr, "rollcheck-tds-server: cannot write %s\n",
                     qPrintable(parser.value(record)));
        return 2;
    }

    if (::pipe(g_signalPipe) != 0)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    Listener listener(server);
    if (!listener.listen(quint16(parser.value(port).toUInt()), &error)) {
        std::fprintf(stderr, "rollcheck-tds-server: cannot listen: %s\n", qPrintable(error));
        return 2;
    }
    say(QStringLiteral("listening %1").arg(listener.port()));

    QByteArray input;
    bool quit = false;
    while (!quit) {
        pollfd watch[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watch[1].revents)
            break;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            break; // standard input closed: the test that started it is gone
        input.append(buffer, n);
        qsizetype end;
        while (!quit && (end = input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            if (!line.isEmpty())
                say(command(line, listener, server, quit));
        }
    }
    listener.stop();
    return 0;
}
