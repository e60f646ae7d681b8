/*
 * Asks the installer library which drivers odbcinst.ini lists and reads each one's Driver file, to
 * find the name under which FreeTDS and the SQLite3 ODBC driver are installed. A match on the
 * file's name wins over a match on the driver's name; FreeTDS falls back to a fixed name.
 */
#include "db/OdbcDriver.h"

#include "db/OdbcLibraries.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace
{

// The name odbcinst.ini gives the driver whose library starts with
// `library`, else the first whose name holds `word`; empty when none is listed.
QString installedDriver(QLatin1StringView library, QLatin1StringView word)
{
    char names[8192] = {};
    WORD used = 0;
    if (!odbcInstaller().SQLGetInstalledDrivers(names, sizeof names - 1, &used))
        return {};
    QString byName;
    // The names come one after another, each ended by a zero byte, and an empty name ends the
    // list; the zeroed buffer, passed one byte short, always keeps a final zero.
    for (const char* p = names; *p; p += std::strlen(p) + 1) {
        char file[FILENAME_MAX + 1] = {};
        odbcInstaller().SQLGetPrivateProfileString(p, "Driver", "", file, sizeof file,
                                                   "odbcinst.ini");
        const QString name = QString::fromLocal8Bit(p);
        // This returns at once, even when an earlier driver already matched by name.
        if (QFileInfo(QString::fromLocal8Bit(file)).fileName().startsWith(library))
            return name;
        if (byName.isEmpty() && name.contains(word, Qt::CaseInsensitive))
            byName = name;
    }
    return byName;
}

} // namespace

QString installedFreeTdsDriver()
{
    const QString driver =
        installedDriver(QLatin1StringView("libtdsodbc"), QLatin1StringView("freetds"));
    return driver.isEmpty() ? QStringLiteral("FreeTDS") : driver;
}

QString installedSqliteDriver()
{
    return installedDriver(QLatin1StringView("libsqlite3odbc"), QLatin1StringView("sqlite3"));
}
