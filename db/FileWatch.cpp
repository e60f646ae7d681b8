#include "db/FileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <mutex>
#include <sys/inotify.h>
#include <unistd.h>
#include <unordered_map>

namespace filewatch
{
namespace
{

struct Watch {
    int fd;     // inotify descriptor
    bool noted; // a note came that SQLite has not yet answered
};

std::mutex watchesMutex;
std::unordered_map<sqlite3*, Watch>& watches()
{
    static std::unordered_map<sqlite3*, Watch> map;
    return map;
}

} // namespace

void watch(sqlite3* handle, const QString& path)
{
    if (!handle)
        return;
    unwatch(handle);
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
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
        return;
    }
    const std::lock_guard lock(watchesMutex);
    watches()[handle] = {fd, false};
}

void unwatch(sqlite3* handle)
{
    const std::lock_guard lock(watchesMutex);
    const auto it = watches().find(handle);
    if (it == watches().end())
        return;
    ::close(it->second.fd);
    watches().erase(it);
}

bool mayHaveMoved(sqlite3* handle)
{
    const std::lock_guard lock(watchesMutex);
    const auto it = watches().find(handle);
    if (it == watches().end())
        return true;
    Watch& w = it->second;
    alignas(inotify_event) char notes[4096];
    ssize_t got = ::read(w.fd, notes, sizeof notes);
    if (got < 0 && errno == EAGAIN)
        return w.noted; // nothing new
    // Notes (or an error): read them all; SQLite tells until it says the file
    // is in place.
    while (got > 0)
        got = ::read(w.fd, notes, sizeof notes);
    w.noted = true;
    return true;
}

void stillInPlace(sqlite3* handle)
{
    const std::lock_guard lock(watchesMutex);
    const auto it = watches().find(handle);
    if (it != watches().end())
        it->second.noted = false;
}

} // namespace filewatch
