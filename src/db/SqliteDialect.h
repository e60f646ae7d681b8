#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

struct sqlite3;

// The plant's statements are T-SQL. On the embedded engine this layer lets
// them run unchanged:
//  - GETDATE() is a function registered on each connection (functions belong
//    to one connection, so after every open);
//  - ISNULL(a, b) becomes IFNULL(a, b) (ISNULL is an SQLite keyword and cannot
//    be a function), outside string literals, quoted names and comments;
//  - a "SET NOCOUNT ON" line is dropped (SQLite has no row-count messages);
//  - DATEPART(part, x) becomes strftime('%H', x) and the like for the year,
//    month, day, hour, minute and second: the part as two (four) digits of
//    text, where SQL Server gives a number; callers read it as a number.
// The same GETDATE() is built as an SQLite extension (rollcheck_sqlite_dialect)
// for connections that reach an SQLite file through ODBC.
namespace sqlitedialect
{

// The statement text as the embedded engine reads it.
QString toSqlite(const QString& tsql);

// Registers the dialect's functions and the busy timeout on a connection.
// Registering again costs as much as a statement and expires every statement
// the connection has prepared: a session's connection is prepared once, when
// it opens (db/EmbeddedConnection.h).
bool registerFunctions(sqlite3* handle);

// The same for a connection opened elsewhere (fixtures, tools), unless it
// has the functions already.
bool prepareConnection(sqlite3* handle);

// The clock GETDATE() reads on the embedded engine (the workstation's local
// time by default). Tests pass a fixed clock; an empty function restores it.
void setEmbeddedClock(std::function<QDateTime()> clock);

// How long a statement waits for another station's write lock.
inline constexpr int BusyTimeoutMs = 5000;

// The wait that connections opened from now on get: BusyTimeoutMs unless a
// test driver shortens it, so a lock held past it is tried without a long wait.
int busyTimeoutMs();
void setBusyTimeoutMs(int ms);

} // namespace sqlitedialect
