#include "db/JournalMode.h"

#include "base/Result.h"

#include <sqlite3.h>

namespace
{

// Why the engine refused a journal_mode pragma, in the words of the log line.
QString whyRefused(int code, const QString& error)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("another program holds the file in a transaction (%1)").arg(error);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("the file or its folder cannot be written (%1)").arg(error);
    default:
        return error;
    }
}

// The one text a journal_mode pragma answers, in lower case; or why the
// engine refused it.
Result<QString> pragmaAnswer(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    Result<QString> answer;
    if (rc == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                     .toLower();
    else
        answer = Result<QString>::failure(whyRefused(sqlite3_extended_errcode(handle),
                                                     QString::fromUtf8(sqlite3_errmsg(handle))));
    sqlite3_finalize(stmt);
    return answer;
}

} // namespace

JournalMode useWriteAheadLog(sqlite3* handle)
{
    JournalMode mode;
    mode.before = pragmaAnswer(handle, "PRAGMA journal_mode").value();
    if (mode.before == QLatin1String("wal")) {
        mode.now = mode.before;
        return mode;
    }
    const Result<QString> switched = pragmaAnswer(handle, "PRAGMA journal_mode = WAL");
    mode.now = switched.value();
    if (mode.isWal())
        return mode;
    mode.now = mode.before;
    // The engine keeps the old mode without an error where its file system
    // layer has no shared memory for the log's index.
    mode.whyNotWal = switched.ok() ? QStringLiteral("the file system offers no shared memory")
                                   : switched.error();
    return mode;
}

bool inWalMode(sqlite3* handle)
{
    return pragmaAnswer(handle, "PRAGMA journal_mode").value() == QLatin1String("wal");
}

QString journalModeLogLine(const JournalMode& mode)
{
    if (mode.isWal())
        return mode.before == mode.now
                   ? QString()
                   : QStringLiteral("database: journal mode set to wal (was %1)").arg(mode.before);
    return QStringLiteral("database: journal mode stays %1: WAL cannot be used here: %2")
        .arg(mode.before.isEmpty() ? QStringLiteral("unknown") : mode.before, mode.whyNotWal);
}
