/*
 * Runs a private cupsd out of a temporary folder. The constructor links the system's CUPS helpers
 * into the folder, writes a capture backend and two configuration files that put spool, state,
 * logs and a Unix socket inside it, starts cupsd in the foreground and polls lpstat until the
 * scheduler answers; started_ or startError_ records the outcome. Every admin and lpstat call
 * passes -h with the socket path. Queues use the capture backend, so printed jobs are read back as
 * files in queues/NAME, and stop ends the scheduler, terminating before killing.
 */
#include "tests/support/CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace
{

// False when opening, a short write or setting the permissions fails; Truncate makes a rewrite
// replace the old content.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text) == text.size() && file.setPermissions(permissions);
}

// The backend of the test's queues, "capture:FOLDER": every job's document
// goes whole into FOLDER as job-N (written beside, then renamed, so a reader
// never sees half a job). Without arguments CUPS asks what it offers.
const char* const kCaptureBackend = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture to a folder"'; exit 0; }
folder=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6"; else cat; fi >"$folder/.job-$1" || exit 1
mv "$folder/.job-$1" "$folder/job-$1"
)";

} // namespace

CupsServer::CupsServer()
{
    // The folder is opened to group and others for reading and entering so lp, not only its owner,
    // can reach it.
    const QString root = dir_.path();
    // cupsd's children (the backend) run as root, but lp reads the spool.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    // All folders the configuration names, plus the queues' capture folders.
    for (const char* sub :
         {"conf", "spool", "cache", "state", "log", "tmp", "bin/backend", "queues"})
        QDir(root).mkpath(QString::fromLatin1(sub));

    // The scheduler's own helpers, filters and backends, and the capture
    // backend beside them: a backend runs as root when only root may run it.
    const QDir system(QStringLiteral("/usr/lib/cups"));
    // Each system subfolder except backend is linked whole; backend is built as a real folder so
    // the capture backend can be written beside links to the system backends.
    for (const QString& entry : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("backend"))
            QFile::link(system.filePath(entry), root + QStringLiteral("/bin/") + entry);
    }
    for (const QString& backend :
         QDir(system.filePath(QStringLiteral("backend"))).entryList(QDir::Files))
        QFile::link(system.filePath(QStringLiteral("backend/") + backend),
                    root + QStringLiteral("/bin/backend/") + backend);
    // The chain stops at the first file that cannot be written, and startError_ then names the
    // folder.
    const bool written =
        writeFile(root + QStringLiteral("/bin/backend/capture"), kCaptureBackend,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
        writeFile(root + QStringLiteral("/conf/cupsd.conf"),
                  QStringLiteral("Listen %1\n"
                                 "Browsing No\n"
                                 "DefaultAuthType None\n"
                                 "WebInterface No\n"
                                 "LogLevel info\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "  </Limit>\n</Policy>\n")
                      .arg(serverText())
                      .toUtf8(),
                  QFile::ReadOwner | QFile::WriteOwner) &&
        writeFile(root + QStringLiteral("/conf/cups-files.conf"),
                  QStringLiteral("ServerRoot %1/conf\nServerBin %1/bin\nRequestRoot %1/spool\n"
                                 "CacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                                 "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nUser lp\nGroup lp\n"
                                 "SystemGroup root\n")
                      .arg(root)
                      .toUtf8(),
                  QFile::ReadOwner | QFile::WriteOwner);
    // Without the files cupsd is not started and started_ stays false.
    if (!written) {
        startError_ = QStringLiteral("the scheduler's files could not be written in ") + root;
        return;
    }

    // cupsd's output goes straight to the test's own output.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f keeps cupsd in the foreground, so the process stays the scheduler that stop ends.
    process_.start(QStringLiteral("cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"),
                    root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                    root + QStringLiteral("/conf/cups-files.conf")});
    if (!process_.waitForStarted(30000)) {
        startError_ = QStringLiteral("cupsd did not start: ") + process_.errorString();
        return;
    }
    // Up once it says so on its socket (lpstat -r ends with status 0 either way).
    const QDeadlineTimer bound(30000);
    // Polls until the 30 s bound passes or cupsd exits; a single lpstat may itself wait up to 30
    // s, so the bound is only checked between tries.
    while (!bound.hasExpired() && process_.state() == QProcess::Running) {
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"),
                     {QStringLiteral("-h"), serverText(), QStringLiteral("-r")});
        if (lpstat.waitForFinished(30000) &&
            lpstat.readAllStandardOutput().contains("scheduler is running")) {
            // Only the "scheduler is running" text counts, since lpstat's exit status does not
            // tell.
            started_ = true;
            return;
        }
        QThread::msleep(50);
    }
    // Reached when cupsd exited or never answered in time.
    startError_ = QStringLiteral("cupsd did not answer on its socket");
}

CupsServer::~CupsServer()
{
    stop();
}

void CupsServer::stop()
{
    // Returns at once when cupsd never started or was already stopped, so the destructor after an
    // explicit stop does nothing.
    if (process_.state() == QProcess::NotRunning)
        return;
    // A polite end first; the kill comes only if cupsd is still running after 30 s.
    process_.terminate();
    if (!process_.waitForFinished(30000)) {
        process_.kill();
        process_.waitForFinished(30000);
    }
}

QString CupsServer::errorText() const
{
    // A missing log gives an empty text rather than a failure.
    QFile log(dir_.path() + QStringLiteral("/log/error_log"));
    const QString logged =
        log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    return startError_.isEmpty() ? logged : startError_ + QLatin1Char('\n') + logged;
}

QString CupsServer::serverText() const
{
    // The socket path inside the private folder, written into Listen and passed with -h.
    return dir_.path() + QStringLiteral("/cups.sock");
}

QString CupsServer::queueFolder(const QString& queue) const
{
    return dir_.path() + QStringLiteral("/queues/") + queue;
}

QString CupsServer::runAdmin(const QString& program, const QStringList& args) const
{
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(program, QStringList{QStringLiteral("-h"), serverText()} + args);
    // A program still running after 30 s is killed and reported as not ended.
    if (!admin.waitForFinished(30000)) {
        admin.kill();
        admin.waitForFinished();
        return program + QStringLiteral(" did not end");
    }
    // An empty result means success; callers treat any text as the reason for failure.
    if (admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0)
        return {};
    // Merged channels let the reason come from stderr or stdout; with no output the program's name
    // stands in.
    const QString said = QString::fromUtf8(admin.readAll()).trimmed();
    return said.isEmpty() ? program + QStringLiteral(" failed") : said;
}

QString CupsServer::addQueue(const QString& name)
{
    // The capture folder exists before any job reaches the backend.
    QDir().mkpath(queueFolder(name));
    // Raw: the document goes to the backend as the client sent it (lpadmin
    // warns that raw queues are deprecated; they still print).
    const QString why =
        runAdmin(QStringLiteral("lpadmin"),
                 {QStringLiteral("-p"), name, QStringLiteral("-v"),
                  QStringLiteral("capture:") + queueFolder(name), QStringLiteral("-E"),
                  QStringLiteral("-m"), QStringLiteral("raw")});
    // Any output mentioning "deprecated" is taken as success, so the raw-queue warning alone does
    // not count as a refusal.
    return why.contains(QLatin1String("deprecated")) ? QString() : why;
}

QString CupsServer::stopQueue(const QString& name)
{
    return runAdmin(QStringLiteral("cupsdisable"), {name});
}

QStringList CupsServer::printedJobs(const QString& queue) const
{
    QStringList files;
    const QDir folder(queueFolder(queue));
    // Only finished jobs match, since the backend writes each one first as a hidden .job-N file.
    QStringList names = folder.entryList({QStringLiteral("job-*")}, QDir::Files);
    // Sorted by the number after "job-", so job-10 comes after job-9 rather than after job-1.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString& name : names)
        files << folder.filePath(name);
    return files;
}

bool CupsServer::waitForJobs(const QString& queue, int count, int boundMs) const
{
    const QDeadlineTimer bound(boundMs);
    // Counts at least count files, checking every 20 ms.
    while (printedJobs(queue).size() < count) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

QStringList CupsServer::heldJobs(const QString& queue) const
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"),
                 {QStringLiteral("-h"), serverText(), QStringLiteral("-o"), queue});
    lpstat.waitForFinished(30000);
    QStringList jobs;
    for (const QString& line :
         QString::fromUtf8(lpstat.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        jobs << line.section(u' ', 0, 0);
    return jobs;
}

QString CupsServer::documentText(const QString& file)
{
    QProcess pdftotext;
    // "-" sends the text to standard output, which is returned whole; a failed run gives an empty
    // text.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), file, QStringLiteral("-")});
    pdftotext.waitForFinished(30000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}
