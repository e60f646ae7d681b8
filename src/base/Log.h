#pragma once

#include <QString>

// How much a log line matters, as syslog and the journal grade it: what ended
// the station or a database error box (Error), a scan not recorded or a sheet
// not printed (Warning), something the administrator should act on once
// (Notice), the rest (Info).
enum class LogPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// The station's log: one line per event on standard error, so support can
// read what happened and what the operator saw. Where standard error is the
// journal (the kiosk's unit), each line starts with its priority as systemd
// reads it ("<3>"), so `journalctl -p err` finds what ended the station;
// anywhere else the line goes as it is.
void stationLog(const QString& line, LogPriority priority = LogPriority::Info);

// CR and LF written as \r and \n (and a backslash as \\), so a message stays on one line.
QString escapeForLog(const QString& text);

// Whether standard error is the journal's stream: JOURNAL_STREAM (set by
// systemd) names its device and inode. Read once.
bool logGoesToJournal();
