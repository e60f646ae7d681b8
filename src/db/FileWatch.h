#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Before every statement the embedded engine makes sure its database file was
// neither removed nor replaced (a statement written to a replaced file would
// never reach the plant; a removed file ends the station as a lost server
// would). SQLite answers that exactly (SQLITE_FCNTL_HAS_MOVED) with a stat of
// the file's path; a watch answers "nothing happened" for less: the kernel
// queues a note when a name in the file's folder changes or the file loses a
// link, and only after a note is SQLite asked.
//
// A thread of the watch's own waits for the notes and raises a flag, so a
// statement reads a flag instead of making a system call (on a virtual
// machine a call costs more than the clock's whole statement). The flag
// follows the kernel's note within the time the thread takes to wake, a few
// microseconds: no nearer than a statement checked the old way comes to the
// write after it.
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
    bool mayHaveMoved() const { return fd_ < 0 || noted_.load(std::memory_order_acquire); }
    void stillInPlace() { noted_.store(false, std::memory_order_release); }
    // SQLite found the file moved, or could not be asked: it is asked again.
    void askAgain() { noted_.store(true, std::memory_order_release); }
    // Takes in at once every note the kernel has queued, as the thread would
    // a moment later: mayHaveMoved() then answers for every change made
    // before this call.
    void takeInNotes();

private:
    // Reads every queued note; raises the flag when there was one (or an error).
    void readNotes();
    void run();
    void stop();

    int fd_ = -1;                    // inotify descriptor
    int wake_ = -1;                  // eventfd that ends the thread
    std::atomic<bool> noted_{false}; // a note came that SQLite has not yet answered
    std::mutex reading_;             // one reader of the queue at a time
    std::thread thread_;
};

// Whether SQLite finds the database file of a connection removed or
// replaced, asked only when the watch (if the connection has one) has seen
// something. An error asking counts as not moved; the next statement asks
// again.
bool databaseFileMoved(sqlite3* handle, FileWatch* watch);
