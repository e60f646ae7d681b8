#pragma once

#include <QString>

// The station's log: one line per event on standard error, so support can
// read what happened and what the operator saw.
void stationLog(const QString& line);

// CR and LF written as \r and \n (and a backslash as \\), so a message stays on one line.
QString escapeForLog(const QString& text);
