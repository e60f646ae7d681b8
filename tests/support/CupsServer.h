#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own (the real cupsd): its configuration,
// spool and state in a private folder, reached only through a local socket
// in it (CUPS_SERVER names the socket, so no port is shared with anything
// else on the machine), and queues whose backend keeps every job's document
// as a file the test reads back. The scheduler ends when the handle goes.
// cupsd runs as root (the tests' user); skip where it cannot start.
class CupsServer
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    bool started() const { return started_; }
    // Why it did not start, or the scheduler's error log so far.
    QString errorText() const;

    // What CUPS_SERVER must hold for a client to reach this scheduler.
    QString serverText() const;

    // A queue that accepts jobs and prints them (raw: the document as sent).
    // The reason when lpadmin refused it, else empty.
    QString addQueue(const QString& name);
    // A queue that is stopped: it still takes jobs and holds them.
    QString stopQueue(const QString& name);
    // Ends the scheduler (kill); jobs sent afterwards find no server.
    void stop();

    // The documents the queue has printed so far, oldest first.
    QStringList printedJobs(const QString& queue) const;
    // Waits (up to the bound) until the queue has printed `count` documents.
    bool waitForJobs(const QString& queue, int count, int boundMs = 30000) const;
    // The jobs the scheduler holds for a queue that have not printed (lpstat).
    QStringList heldJobs(const QString& queue) const;
    // A printed document's text (pdftotext, layout kept).
    static QString documentText(const QString& file);

private:
    QString runAdmin(const QString& program, const QStringList& args) const;
    QString queueFolder(const QString& queue) const;

    QTemporaryDir dir_;
    QProcess process_;
    bool started_ = false;
    QString startError_;
};
