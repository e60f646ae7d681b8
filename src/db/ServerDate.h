#pragma once

#include <QString>

class DbSession;

// The server's current date and time as FieldValue renders a date-time
// ("yyyy-MM-dd HH:mm:ss"), or the empty text when the server gave no row.
// Works on a query object of its own, never on the form's QueryRs.
// An error raised on the way (the connection gone) reaches the caller as
// StationError; the station shows it in the "자료 관리" box and ends.
QString GetServerDateTime(DbSession& session);
