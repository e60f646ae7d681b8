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

void updateIniFile(const QString& path, const QList<std::pair<QString, IniValues>>& sections,
                   const QString& indent)
{
    const Result<QString> read = readTextFile(path);
    if (!read) {
        stationLog(QStringLiteral("data source: %1 cannot be read; not updated").arg(path));
        return;
    }
    const QString& old = read.value();
    QString text = old;
    for (const auto& [section, values] : sections)
        text = SetIniValues(text, section, values, indent);
    if (text != old && !ReplaceTextFile(path, text.toLatin1()))
        stationLog(QStringLiteral("data source: %1 cannot be written; not updated").arg(path));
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

void RegisterDataSource(const DataSourceFacts& facts, const DataSourceFiles& files)
{
    // The port the station's own session connects to.
    const ServerAddress address = parseServerText(facts.server);
    const QString port = QString::number(address.port);

    updateIniFile(
        files.odbcIni,
        {{DataSourceName,
          {{QStringLiteral("Database"), facts.database},
           {QStringLiteral("Description"), QStringLiteral("DSN for TALVIX Report")},
           {QStringLiteral("Driver"), files.driver},
           {QStringLiteral("LastUser"), facts.login},
           {QStringLiteral("Server"), facts.server},
           {QStringLiteral("Port"), port},
           {QStringLiteral("TDS_Version"), facts.security.tdsVersion},
           {QStringLiteral("Encryption"),
            ServerSecurity::encryptionWord(facts.security.encryption)}}},
         {QStringLiteral("ODBC Data Sources"), {{DataSourceName, QStringLiteral("SQL Server")}}}},
        QString());

    // freetds.conf cannot hold a section without a name (nor one whose name
    // holds a bracket): with such a server there is no alias to write.
    if (facts.server.trimmed().isEmpty() || facts.server.contains(u'[') ||
        facts.server.contains(u']'))
        return;
    // A setting FreeTDS would read as more lines than written is not written.
    const ServerSecurity& security = facts.security;
    if (security.freeTdsSection(QStringLiteral("s"), address.host, address.port).isEmpty()) {
        stationLog(QStringLiteral("data source: the server name or a [database] setting cannot "
                                  "go into %1; not updated")
                       .arg(files.freeTdsConf));
        return;
    }
    const auto yesNo = [](bool value) {
        return value ? QStringLiteral("yes") : QStringLiteral("no");
    };
    updateIniFile(
        files.freeTdsConf,
        {{facts.server,
          {{QStringLiteral("host"), address.host},
           {QStringLiteral("port"), port},
           {QStringLiteral("tds version"), security.tdsVersion},
           {QStringLiteral("encryption"), ServerSecurity::encryptionWord(security.encryption)},
           {QStringLiteral("ca file"), security.caFile},
           {QStringLiteral("check certificate hostname"), yesNo(security.checkHostname)},
           {QStringLiteral("enable tls v1"), yesNo(security.enableTlsV1)}}}},
        QStringLiteral("\t"));
}
