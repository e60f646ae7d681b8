#include "db/JournalMode.h"

#include <sqlite3.h>

namespace
{

// The one text a journal_mode pragma answers, or the empty text with the
// engine's error code and message.
QString pragmaAnswer(sqlite3* handle, const char* sql, int& code, QString& error)
{
    sqlite3_stmt* stmt = nullptr;
    QString answer;
    int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        code = SQLITE_OK;
    } else {
        code = sqlite3_extended_errcode(handle);
        error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    sqlite3_finalize(stmt);
    return answer.toLower();
}

QString whyNot(int code, const QString& error)
{
    switch (code & 0xff) {
    case SQLITE_OK:
        // The engine keeps the old mode without an error where its file
        // system layer has no shared memory for the log's index.
        return QStringLiteral("the file system offers no shared memory");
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

} // namespace

JournalMode useWriteAheadLog(sqlite3* handle)
{
    JournalMode mode;
    int code = SQLITE_OK;
    QString error;
    mode.before = pragmaAnswer(handle, "PRAGMA journal_mode", code, error);
    if (mode.before == QLatin1String("wal")) {
        mode.now = mode.before;
        return mode;
    }
    mode.now = pragmaAnswer(handle, "PRAGMA journal_mode = WAL", code, error);
    if (mode.isWal())
        return mode;
    mode.now = mode.before;
    mode.whyNotWal = whyNot(code, error);
    return mode;
}

bool inWalMode(sqlite3* handle)
{
    int code = SQLITE_OK;
    QString error;
    return pragmaAnswer(handle, "PRAGMA journal_mode", code, error) == QLatin1String("wal");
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
