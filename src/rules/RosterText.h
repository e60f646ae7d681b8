#pragma once

#include "db/Statement.h"

#include <QString>

// The statement that reads a work team's active workers, in name order:
// column 0 TEAM_CODE, 1 EMP_CODE, 2 EMP_KNAME.
Statement rosterStatement(const QString& teamCode);

// A worker's two-line text in the roster and on the worker button: the name,
// CR LF, and the code in brackets, both without surrounding spaces.
QString workerDisplayText(const QString& name, const QString& code);

// The roster's boxes (title "Server Error", error icon).
QString rosterServerErrorText();
QString rosterTooManyText();
