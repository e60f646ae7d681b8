#pragma once

#include <QString>

struct sqlite3;

// The journal mode of the embedded plant file. In WAL mode a reader (a day's
// report, a support query) reads a snapshot of its own: it never holds up the
// station's commit, and the commit never waits for it. In SQLite's default
// rollback-journal mode, which every file made with the sqlite3 shell or
// copied in arrives with, a commit waits until every reader has finished.
struct JournalMode {
    QString before;    // the file's mode when it was opened ("delete", "wal", ...)
    QString now;       // its mode after the open: "wal" unless it could not be set
    QString whyNotWal; // why WAL mode could not be set; empty in WAL mode

    bool isWal() const { return now == QLatin1String("wal"); }
};

// Puts the file behind an open connection in WAL mode; the file keeps the mode
// for every later connection. Where that cannot be done (another program
// holds the file in a transaction, the file or its folder cannot be written,
// the file system offers no shared memory) the file stays as it is and the
// answer says why. Call it after the connection has read the file: only
// then does it know a file already in WAL mode.
JournalMode useWriteAheadLog(sqlite3* handle);

// Whether the file behind an open connection is in WAL mode now.
bool inWalMode(sqlite3* handle);

// The log line of an open: the switch to WAL mode, or why the file stays in
// its mode. Empty when the file was in WAL mode already: nothing to say.
QString journalModeLogLine(const JournalMode& mode);
