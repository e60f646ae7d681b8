#pragma once

#include <QString>

struct sqlite3;

// Before every statement the embedded engine makes sure its database file was
// neither removed nor replaced (a statement written to a replaced file would
// never reach the plant; a removed file ends the station as a lost server
// would). SQLite answers that exactly (SQLITE_FCNTL_HAS_MOVED) with a stat of
// the file's path; a watch answers "nothing happened" for less: the kernel
// queues a note when a name in the file's folder changes or the file loses a
// link, and reading an empty queue is the cheapest system call there is. Only
// after a note is SQLite asked.
//
// Not seen by the watch: a folder above the file's own renamed while the
// station runs.
class FileWatch
{
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches the database file at path. False when inotify is unavailable:
    // then every statement asks SQLite.
    bool watch(const QString& path);

    // False when the watch has seen nothing since SQLite last said the file
    // is in place. True otherwise (a note, no watch, an error): ask SQLite,
    // and tell the watch when it says the file has not moved.
    bool mayHaveMoved();
    void stillInPlace();

private:
    int fd_ = -1;        // inotify descriptor
    bool noted_ = false; // a note came that SQLite has not yet answered
};

// Whether SQLite finds the database file of a connection removed or
// replaced, asked only when the watch (if the connection has one) has seen
// something. An error asking counts as not moved; the next statement asks
// again.
bool databaseFileMoved(sqlite3* handle, FileWatch* watch);
