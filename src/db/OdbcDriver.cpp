#include "db/OdbcDriver.h"

#include "db/OdbcLibraries.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>

QString installedFreeTdsDriver()
{
    QString driver = QStringLiteral("FreeTDS");
    char names[8192] = {};
    WORD used = 0;
    if (!odbcInstaller().SQLGetInstalledDrivers(names, sizeof names - 1, &used))
        return driver;
    QString byName;
    for (const char* p = names; *p; p += std::strlen(p) + 1) {
        char library[FILENAME_MAX + 1] = {};
        odbcInstaller().SQLGetPrivateProfileString(p, "Driver", "", library, sizeof library,
                                                   "odbcinst.ini");
        const QString name = QString::fromLocal8Bit(p);
        if (QFileInfo(QString::fromLocal8Bit(library))
                .fileName()
                .startsWith(QLatin1StringView("libtdsodbc")))
            return name;
        if (byName.isEmpty() && name.contains(QLatin1StringView("freetds"), Qt::CaseInsensitive))
            byName = name;
    }
    return byName.isEmpty() ? driver : byName;
}
