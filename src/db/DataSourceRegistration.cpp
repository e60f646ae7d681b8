#include "db/DataSourceRegistration.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/Result.h"
#include "db/IniText.h"
#include "db/OdbcDriver.h"
#include "db/OdbcLibraries.h"
#include "db/ServerAddress.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString DataSourceName = QStringLiteral("TALVIX_VIET");

// A file's text; a file not there yet is the empty text.
Result<QString> readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(file.errorString());
    return QString::fromLatin1(file.readAll());
}

// Whether the file holds the values now (it did already, or was rewritten).
bool updateIniFile(const QString& path, const QList<std::pair<QString, IniValues>>& sections,
                   const QString& indent)
{
    const Result<QString> read = readTextFile(path);
    if (!read)
        return false;
    const QString& old = read.value();
    QString text = old;
    for (const auto& [section, values] : sections)
        text = SetIniValues(text, section, values, indent);
    return text == old || ReplaceTextFile(path, text.toLatin1());
}

// What the registration answers: the files that hold the data source now,
// or why one of them does not (a station that is not root meets this at
// every start, and needs the files not itself).
Result<QStringList> registered(const QStringList& updated, const QStringList& notUpdated)
{
    if (notUpdated.isEmpty())
        return updated;
    return Result<QStringList>::failure(
        QStringLiteral("%1 cannot be read or written by this user; not updated")
            .arg(notUpdated.join(QStringLiteral(" and "))));
}

} // namespace

bool ReplaceTextFile(const QString& linkOrPath, const QByteArray& content)
{
    // A link the administrator made (odbc.ini kept with other settings) stays a
    // link: the file it names is the one replaced.
    const QFileInfo info(linkOrPath);
    const QString canonical = info.isSymLink() ? info.canonicalFilePath() : QString();
    const QString path = canonical.isEmpty() ? linkOrPath : canonical;
    const QByteArray target = QFile::encodeName(path);
    struct stat old {
    };
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
            return true;
        // A file marked read-only stays so, even for root.
        if (!(old.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0)
            return false;
    }
    // The report tools run as other users: a new file is readable by all.
    return atomicReplace(path, content, exists ? (old.st_mode & 07777) : 0644, exists).ok();
}

DataSourceFiles LocateDataSourceFiles()
{
    DataSourceFiles files;

    // unixODBC reads the system data sources from ODBCSYSINI's folder, or
    // from the folder it was built with.
    QString folder = qEnvironmentVariable("ODBCSYSINI");
    if (folder.isEmpty()) {
        char buffer[FILENAME_MAX + 1] = {};
        folder = QFile::decodeName(odbcInstaller().systemFilePath(buffer));
    }
    files.odbcIni = folder + QStringLiteral("/odbc.ini");

    files.freeTdsConf = qEnvironmentVariable("FREETDSCONF");
    if (files.freeTdsConf.isEmpty())
        files.freeTdsConf = QStringLiteral("/etc/freetds/freetds.conf");

    files.driver = installedFreeTdsDriver();
    return files;
}

Result<QStringList> RegisterDataSource(const DataSourceFacts& facts, const DataSourceFiles& files)
{
    // The port the station's own session connects to.
    const ServerAddress address = parseServerText(facts.server);
    const QString port = QString::number(address.port);
    const ServerSecurity& security = facts.security;
    // FreeTDS reads the CA file, the name check and TLS 1.0 only from a
    // freetds.conf section, and reads the section only for a data source that
    // names it as its Servername (one naming a Server reads none). A server
    // text that cannot name a section (empty, a bracket, a line break) gets
    // no alias; its data source names the Server and takes the encryption
    // and version only.
    const bool alias = !facts.server.trimmed().isEmpty() &&
                       !security.freeTdsSection(facts.server, address.host, address.port).isEmpty();

    QStringList updated, notUpdated;
    if (!updateIniFile(files.odbcIni,
                       {{DataSourceName,
                         {{QStringLiteral("Database"), facts.database},
                          {QStringLiteral("Description"), QStringLiteral("DSN for TALVIX Report")},
                          {QStringLiteral("Driver"), files.driver},
                          {QStringLiteral("LastUser"), facts.login},
                          // FreeTDS refuses a data source that names both.
                          {QStringLiteral("Servername"), alias ? facts.server : QString()},
                          {QStringLiteral("Server"), alias ? QString() : facts.server},
                          {QStringLiteral("Port"), port},
                          {QStringLiteral("TDS_Version"), security.tdsVersion},
                          {QStringLiteral("Encryption"),
                           ServerSecurity::encryptionWord(security.encryption)}}},
                        {QStringLiteral("ODBC Data Sources"),
                         {{DataSourceName, QStringLiteral("SQL Server")}}}},
                       QString()))
        notUpdated << files.odbcIni;
    else
        updated << files.odbcIni;

    if (!alias) {
        // No name for a section (an empty server) is nothing to say.
        if (!facts.server.trimmed().isEmpty())
            stationLog(QStringLiteral("data source: the server name or a [database] setting "
                                      "cannot go into %1; no alias written")
                           .arg(files.freeTdsConf));
        return registered(updated, notUpdated);
    }
    if (!updateIniFile(files.freeTdsConf,
                       {{facts.server, security.freeTdsValues(address.host, address.port)}},
                       QStringLiteral("\t")))
        notUpdated << files.freeTdsConf;
    else
        updated << files.freeTdsConf;
    return registered(updated, notUpdated);
}

Result<QStringList> RegisterEmbeddedDataSource(const QString& plantFile, const QString& login,
                                               const QString& sqliteDriver,
                                               const DataSourceFiles& files)
{
    if (sqliteDriver.isEmpty())
        return Result<QStringList>::failure(
            QStringLiteral("odbcinst.ini lists no SQLite3 ODBC driver (Debian's libsqliteodbc), "
                           "through which a report tool would open the plant file; nothing "
                           "written"));
    QStringList notUpdated;
    if (!updateIniFile(files.odbcIni,
                       {{DataSourceName,
                         {{QStringLiteral("Database"), plantFile},
                          {QStringLiteral("Description"), QStringLiteral("DSN for TALVIX Report")},
                          {QStringLiteral("Driver"), sqliteDriver},
                          {QStringLiteral("LastUser"), login},
                          // What a SQL Server data source of an earlier configuration left.
                          {QStringLiteral("Servername"), QString()},
                          {QStringLiteral("Server"), QString()},
                          {QStringLiteral("Port"), QString()},
                          {QStringLiteral("TDS_Version"), QString()},
                          {QStringLiteral("Encryption"), QString()}}},
                        {QStringLiteral("ODBC Data Sources"), {{DataSourceName, sqliteDriver}}}},
                       QString()))
        notUpdated << files.odbcIni;
    return registered({files.odbcIni}, notUpdated);
}
