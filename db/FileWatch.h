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
namespace filewatch
{

// Watches the file of a connection a session has opened; without a watch
// (inotify unavailable) every statement asks SQLite.
void watch(sqlite3* handle, const QString& path);
// Stops watching; before the connection closes.
void unwatch(sqlite3* handle);

// False when the connection's watch has seen nothing since SQLite last said
// the file is where it was. True otherwise (a note, no watch, an error): ask
// SQLite, and tell the watch when it says the file has not moved.
bool mayHaveMoved(sqlite3* handle);
void stillInPlace(sqlite3* handle);

} // namespace filewatch
