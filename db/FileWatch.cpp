#include "db/FileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

FileWatch::~FileWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileWatch::watch(const QString& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    noted_ = false;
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
    if (!watched) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileWatch::mayHaveMoved()
{
    if (fd_ < 0)
        return true;
    alignas(inotify_event) char notes[4096];
    ssize_t got = ::read(fd_, notes, sizeof notes);
    if (got < 0 && errno == EAGAIN)
        return noted_; // nothing new
    // Notes (or an error): read them all; SQLite tells until it says the file
    // is in place.
    while (got > 0)
        got = ::read(fd_, notes, sizeof notes);
    noted_ = true;
    return true;
}

void FileWatch::stillInPlace()
{
    noted_ = false;
}

bool databaseFileMoved(sqlite3* handle, FileWatch* watch)
{
    if (watch && !watch->mayHaveMoved())
        return false;
    int moved = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    if (!moved && watch)
        watch->stillInPlace();
    return moved != 0;
}
