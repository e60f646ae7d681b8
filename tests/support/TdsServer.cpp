/*
 * Runs rollcheck-tds-server as a child process for one test and talks to it. The constructor
 * builds its arguments from the options, starts it and reads its first output line to learn the
 * port. command() writes a line to its standard input and reads one line back, and stop() closes
 * standard input and waits for it to end. With record on, the server writes one JSON object per
 * request to requests.jsonl in this object's temporary folder, and requests() parses that file.
 * configure() and iniSettings() both come from securityFor(), so a session and an ini file meet
 * the server the same way.
 */
#include "tests/support/TdsServer.h"

#include "db/DbSession.h"
#include "db/ServerSecurity.h"
#include "tests/support/ToolRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TdsServer::TdsServer(const QString& plantFile, const Options& options) : options_(options)
{
    // Each optional setting becomes a flag only when it is set, which leaves the server its own
    // default otherwise; extraArguments go last.
    QStringList args = {QStringLiteral("--plant"),    plantFile,
                        QStringLiteral("--port"),     QString::number(options.port),
                        QStringLiteral("--login"),    options.login,
                        QStringLiteral("--password"), options.password,
                        QStringLiteral("--database"), options.database};
    if (options.record)
        args << QStringLiteral("--record") << recordPath();
    if (!options.tdsVersion.isEmpty())
        args << QStringLiteral("--tds-version") << options.tdsVersion;
    if (!options.encryption.isEmpty())
        args << QStringLiteral("--encryption") << options.encryption;
    // A certificate name picks a pair of files in certificatesDir(): the name "server" gives
    // server.pem and server.key.
    if (!options.certificate.isEmpty()) {
        const QDir dir(certificatesDir());
        args << QStringLiteral("--certificate")
             << dir.filePath(options.certificate + QStringLiteral(".pem"))
             << QStringLiteral("--key")
             << dir.filePath(options.certificate + QStringLiteral(".key"));
    }
    if (!options.tls.isEmpty())
        args << QStringLiteral("--tls") << options.tls;
    args += options.extraArguments;
    // Standard error is kept apart so the answer lines read from standard output are not mixed
    // with diagnostics, which errorText() collects.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(toolDir() + QStringLiteral("/rollcheck-tds-server"), args);
    if (!process_.waitForStarted(30000)) {
        startError_ = process_.errorString();
        return;
    }
    // The first line must be "listening PORT": for "listening 41234", port_ becomes 41234. Any
    // other line, or no line within 30 s, leaves port_ at 0 and started() false.
    const QString first = readLine(30000);
    if (!first.startsWith(QStringLiteral("listening "))) {
        startError_ = QStringLiteral("no 'listening' line: '%1'").arg(first);
        return;
    }
    port_ = quint16(first.section(u' ', 1).toUInt());
}

TdsServer::~TdsServer()
{
    stop();
}

QString TdsServer::errorText()
{
    // readAllStandardError takes what it returns, so a later call gives only the standard error
    // written after this one.
    return startError_ + QString::fromUtf8(process_.readAllStandardError());
}

QString TdsServer::serverText() const
{
    return QStringLiteral("127.0.0.1,%1").arg(port_);
}

QString TdsServer::recordPath() const
{
    return dir_.filePath(QStringLiteral("requests.jsonl"));
}

QString TdsServer::certificatesDir()
{
    // The build makes them into its folder's tds-certificates, beside bin/.
    return QDir::cleanPath(toolDir() + QStringLiteral("/../tds-certificates"));
}

QString TdsServer::caFile()
{
    return QDir(certificatesDir()).filePath(QStringLiteral("ca.pem"));
}

namespace
{

ServerSecurity securityFor(const TdsServerOptions& options)
{
    ServerSecurity security;
    // There are three cases. A TDS 7.0 server is met at 7.0 with encryption off. One without
    // encryption is asked for encryption with no CA file. Any other encryption value is verified
    // against the tests' CA and allows TLS 1.0 only when tls is "1.0".
    if (options.tdsVersion == u"7.0") {
        security.tdsVersion = options.tdsVersion;
        security.encryption = ServerSecurity::Encryption::Off;
        security.caFile.clear();
    } else if (options.encryption.isEmpty() || options.encryption == u"none") {
        security.encryption = ServerSecurity::Encryption::Request;
        security.caFile.clear();
    } else {
        security.caFile = TdsServer::caFile();
        security.enableTlsV1 = options.tls == u"1.0";
    }
    return security;
}

} // namespace

void TdsServer::configure(DbSession& session) const
{
    session.setServerName(serverText());
    session.setUserID(options_.login);
    session.setPassword(options_.password);
    session.setDatabaseName(options_.database);
    session.setSecurity(securityFor(options_));
}

QString TdsServer::iniSettings() const
{
    const ServerSecurity security = securityFor(options_);
    return QStringLiteral("[database]\nencryption = %1\nca_file = %2\nenable_tls_v1 = %3\n"
                          "tds_version = %4\n")
        .arg(ServerSecurity::encryptionWord(security.encryption), security.caFile,
             security.enableTlsV1 ? QStringLiteral("true") : QStringLiteral("false"),
             security.tdsVersion);
}

QString TdsServer::readLine(int boundMs)
{
    // Waits until a whole line is buffered; a server that has exited, or a spent deadline, gives
    // an empty text. Each wait is at least 1 ms, never 0 or -1, since -1 would wait without end.
    QDeadlineTimer deadline(boundMs);
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running || deadline.hasExpired())
            return {};
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QString TdsServer::command(const QString& line, int boundMs)
{
    if (process_.state() != QProcess::Running)
        return {};
    // An answer that comes after the bound stays buffered, and the next readLine (and so the next
    // command()) reads it.
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(boundMs);
    return readLine(boundMs);
}

int TdsServer::stop(int boundMs)
{
    // A server that already ended gives its exit code again, or -1 when it did not exit normally.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    // Closing standard input tells the server to end; if it has not ended within the bound it is
    // killed and -1 is returned.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(boundMs)) {
        process_.kill();
        process_.waitForFinished(boundMs);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

const TdsServer::Param* TdsServer::Request::param(const QString& name) const
{
    // Names compare without regard to case, so "@p1" finds "@P1"; the first match wins.
    for (const Param& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

std::vector<TdsServer::Request> TdsServer::requests() const
{
    std::vector<Request> out;
    QFile file(recordPath());
    // With no record file, because recording is off or nothing was written yet, the list is empty.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        // Each line is one JSON object; a line that does not parse to a non-empty object is
        // skipped, and a missing key leaves its field at 0 or empty.
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        if (o.isEmpty())
            continue;
        Request r;
        r.seq = o.value(u"seq").toInt();
        r.client = o.value(u"client").toInt();
        r.kind = o.value(u"kind").toString();
        r.text = o.value(u"text").toString();
        r.procedure = o.value(u"proc").toString();
        r.declaration = o.value(u"declaration").toString();
        r.handle = o.value(u"handle").toInt();
        r.tdsVersion = o.value(u"tds_version").toString();
        r.encryption = o.value(u"encryption").toString();
        r.tls = o.value(u"tls").toString();
        // Each parameter keeps its JSON value as it is, so null stays null and numbers stay
        // numbers for Param::text().
        for (const QJsonValue v : o.value(u"params").toArray()) {
            const QJsonObject p = v.toObject();
            r.params.push_back({p.value(u"name").toString(), p.value(u"type").toString(),
                                p.value(u"size").toInt(), p.value(u"value"),
                                p.value(u"output").toBool()});
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<TdsServer::Request> TdsServer::requests(const QString& kind,
                                                    const QString& textPart) const
{
    std::vector<Request> out;
    // The whole record is read again on each call; kind must match exactly, and text must contain
    // textPart with case counted.
    for (Request& r : requests())
        if (r.kind == kind && r.text.contains(textPart))
            out.push_back(std::move(r));
    return out;
}
