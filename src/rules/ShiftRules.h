#pragma once

#include "base/Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The plant's three shifts and the work date every roll check is filed under.
// The work date is the calendar date on which the current shift began:
//   00:00-05:59  "(Evening)"  previous day (the shift began at 22:00)
//   06:00-13:59  "(Day)"      same day
//   14:00-21:59  "(Night)"    same day
//   22:00-23:59  "(Evening)"  same day
// The shift is told from the hour of the server's 24-hour time (before 12 is
// morning), never from a locale's AM/PM designator, so every station gives the
// same shifts whatever its language settings.
struct WorkShift {
    QString name; // "(Day)", "(Night)" or "(Evening)"
    QDate workDate;
};

// The server's date-time text as the database components render it,
// "yyyy-MM-dd HH:mm:ss", optionally with fractional seconds. The result is the
// server's wall-clock time, held as UTC so no local daylight-saving rule can
// shift or reject it. Nothing for a text that is not a date and time.
std::optional<QDateTime> parseServerDateTime(const QString& text);

// The same as the platform's text-to-date conversion answers it: the time,
// or for a text that is not a date and time (the empty text of a failed
// server query included) the failure with the conversion's standard text,
// "Type mismatch", which the station's box shows.
Result<QDateTime> toServerDateTime(const QString& text);

// The shift and work date at a time of the server's clock. Seconds never move
// a boundary.
WorkShift shiftAt(const QDateTime& serverTime);

// "2024 / 02 / 29": the work date the operator sees (LBLDATE1).
QString workDateCaption(const QDate& workDate);

// "2024/02/29": the check date (LBLDATE), fixed separators whatever the locale.
QString checkDateText(const QDate& workDate);
