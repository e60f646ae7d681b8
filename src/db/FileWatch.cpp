#include "db/FileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

FileWatch::~FileWatch()
{
    stop();
}

void FileWatch::stop()
{
    if (thread_.joinable()) {
        const uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) < 0) {
            // An eventfd takes a write unless its count is full; the thread
            // is then already woken.
        }
        thread_.join();
    }
    for (int* fd : {&fd_, &wake_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    noted_.store(false);
}

bool FileWatch::watch(const QString& path)
{
    stop();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // The file losing a link or going away; any name in its folder coming or
    // going (the file removed, renamed, or another file moved over its name);
    // the folder itself removed or renamed.
    const bool watched =
        inotify_add_watch(fd, file.constData(), IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) >= 0 &&
        inotify_add_watch(fd, folder.constData(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF) >= 0;
    const int wake = watched ? eventfd(0, EFD_CLOEXEC) : -1;
    if (wake < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    wake_ = wake;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: every statement asks SQLite, as without a watch.
        ::close(fd_);
        ::close(wake_);
        fd_ = wake_ = -1;
        return false;
    }
    return true;
}

void FileWatch::readNotes()
{
    std::lock_guard<std::mutex> lock(reading_);
    alignas(inotify_event) char notes[4096];
    ssize_t got = ::read(fd_, notes, sizeof notes);
    if (got < 0 && errno == EAGAIN)
        return; // nothing new
    // Notes (or an error): read them all; SQLite tells until it says the
    // file is in place.
    while (got > 0)
        got = ::read(fd_, notes, sizeof notes);
    noted_.store(true, std::memory_order_release);
}

void FileWatch::takeInNotes()
{
    if (fd_ >= 0)
        readNotes();
}

void FileWatch::run()
{
    pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            noted_.store(true, std::memory_order_release); // no more watching: always ask
            return;
        }
        if (waits[1].revents)
            return;
        if (waits[0].revents)
            readNotes();
    }
}

bool databaseFileMoved(sqlite3* handle, FileWatch* watch)
{
    if (watch && !watch->mayHaveMoved())
        return false;
    // Lowered before SQLite is asked: a note that comes while it answers
    // raises it again.
    if (watch)
        watch->stillInPlace();
    int moved = 0;
    const bool asked =
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK;
    if (watch && (!asked || moved))
        watch->askAgain();
    return asked && moved != 0;
}
