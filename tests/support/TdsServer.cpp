#include "tests/support/TdsServer.h"

#include "db/DbSession.h"
#include "tests/support/ToolRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TdsServer::TdsServer(const QString& plantFile, const Options& options) : options_(options)
{
    QStringList args = {QStringLiteral("--plant"),    plantFile,
                        QStringLiteral("--port"),     QString::number(options.port),
                        QStringLiteral("--login"),    options.login,
                        QStringLiteral("--password"), options.password,
                        QStringLiteral("--database"), options.database};
    if (options.record)
        args << QStringLiteral("--record") << recordPath();
    args += options.extraArguments;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(toolDir() + QStringLiteral("/rollcheck-tds-server"), args);
    if (!process_.waitForStarted(30000)) {
        startError_ = process_.errorString();
        return;
    }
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

void TdsServer::configure(DbSession& session) const
{
    session.setServerName(serverText());
    session.setUserID(options_.login);
    session.setPassword(options_.password);
    session.setDatabaseName(options_.database);
}

QString TdsServer::readLine(int boundMs)
{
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
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(boundMs);
    return readLine(boundMs);
}

int TdsServer::stop(int boundMs)
{
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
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
    for (const Param& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

std::vector<TdsServer::Request> TdsServer::requests() const
{
    std::vector<Request> out;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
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
    for (Request& r : requests())
        if (r.kind == kind && r.text.contains(textPart))
            out.push_back(std::move(r));
    return out;
}
