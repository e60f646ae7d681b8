// The data source and server alias written for the plant's report tools,
// against private copies of unixODBC's and FreeTDS's files.
#include "db/DataSourceRegistration.h"
#include "tests/support/ResultAssert.h"

#include "config/ConfigWriter.h"
#include "config/PlantSession.h"
#include "db/DbSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// Holds a comma, a blank and quotes; its first letters are what
// NoPasswordAnywhereButTheScrambledFile searches for.
const QByteArray Password = "S3cret,pw \"x\"";

// FreeTDS's own sample file, comments and all.
const QByteArray SampleFreeTdsConf =
    "#   $Id: freetds.conf,v 1.12 2007-12-25 06:02:36 jklowden Exp $\n"
    "#\n"
    "# This file is installed by FreeTDS if no file by the same \n"
    "# name is found in the installation directory.  \n"
    "\n"
    "# Global settings are overridden by those in a database\n"
    "# server specific section\n"
    "[global]\n"
    "        # TDS protocol version\n"
    "\ttds version = auto\n"
    ";\tdump file = /tmp/freetds.log\n"
    "\n"
    "# A typical Microsoft server\n"
    "[egServer73]\n"
    "\thost = ntmachine.domain.com\n"
    "\tport = 1433\n"
    "\ttds version = 7.3\n";

// An existing data source with '#' and ';' comments, which must stay byte for byte at the start of
// odbc.ini.
const QByteArray SampleOdbcIni = "# Data sources of this workstation\n"
                                 "[Stock]\n"
                                 "; the stock-keeping database\n"
                                 "Driver = SQLite3\n"
                                 "Database = /var/lib/stock.db\n";

// What a registered alias carries with no rollcheck.ini: the station's safe form.
const QByteArray SafeChoices = "\ttds version = 7.4\n\tencryption = require\n\tca file = system\n"
                               "\tcheck certificate hostname = yes\n\tenable tls v1 = no\n";

// Empty when the file cannot be opened, so a missing file compares as empty content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so each call replaces the whole file.
void writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// 0 when stat fails.
ino_t inodeOf(const QString& path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// unixODBC fixes its system folder at its first use in a process, so the
// whole test program shares one private folder; each test writes its files.
const QString& odbcFolder()
{
    // Function-local statics: the folder, the environment variable and odbcinst.ini are made once
    // for the whole program, on the first call.
    static QTemporaryDir folder;
    static const bool ready = [] {
        // Set inside the one-time initialiser, so every later unixODBC use in the program,
        // odbcinst child processes included, reads this folder.
        qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
        QFile drivers(folder.filePath("odbcinst.ini"));
        if (!drivers.open(QIODevice::WriteOnly))
            return false;
        // Two drivers by name: "SQLite3" for the embedded plant file, and "MSSQL over TDS", which
        // the data source's Driver= line must carry.
        drivers.write("[SQLite3]\nDriver=libsqlite3odbc.so\n\n"
                      "[MSSQL over TDS]\nDescription=the plant's SQL Server driver\n"
                      "Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n");
        return true;
    }();
    // Empty when odbcinst.ini could not be written; SetUp checks for that.
    static const QString path = ready ? folder.path() : QString();
    return path;
}

class Registration : public ::testing::Test
{
protected:
    // Each test gets fresh system and FreeTDS folders; only the ODBC folder is shared.
    QTemporaryDir systemDir;
    QTemporaryDir freeTdsDir;
    // Read at construction, before SetUp changes them, and put back in TearDown.
    QByteArray savedSystemDir = qgetenv("STATION_SYSTEM_DIR");
    QByteArray savedFreeTds = qgetenv("FREETDSCONF");

    QString odbcIni() const { return odbcFolder() + "/odbc.ini"; }
    QString freeTdsConf() const { return freeTdsDir.filePath("freetds.conf"); }

    void SetUp() override
    {
        ASSERT_FALSE(odbcFolder().isEmpty());
        qputenv("STATION_SYSTEM_DIR", QFile::encodeName(systemDir.path()));
        // Points FreeTDS's configuration at the private copy the tests read back.
        qputenv("FREETDSCONF", QFile::encodeName(freeTdsConf()));
        // Both files start from the samples, so each test can compare against them.
        writeAll(odbcIni(), SampleOdbcIni);
        writeAll(freeTdsConf(), SampleFreeTdsConf);
    }
    void TearDown() override
    {
        // The folder is the whole program's: odbc.ini goes whatever a test
        // made of it (read-only, a link to a folder that is gone), so the next
        // test starts from the folder as it was.
        QFile::remove(odbcIni());
        qputenv("STATION_SYSTEM_DIR", savedSystemDir);
        qputenv("FREETDSCONF", savedFreeTds);
    }

    // Writes TALVIX_VIET.DAT into the folder STATION_SYSTEM_DIR names, with database TALVIX, login
    // report_user, the comma-and-quote password and exit password 4242.
    void configure(const QString& server)
    {
        const Result<QByteArray> text = LayOutConfigFile(
            {server, "report_user", QString::fromLatin1(Password), "TALVIX", "4242"});
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(systemDir.filePath("TALVIX_VIET.DAT"), text.value()).ok());
    }

    // The data source as unixODBC itself reads it.
    static QString odbcinstShows(const QString& dsn)
    {
        QProcess process;
        // odbcinst -q -s -n prints one data source's section as unixODBC parses it, from the
        // ODBCSYSINI folder the child inherits.
        process.start("odbcinst", {"-q", "-s", "-n", dsn});
        process.waitForFinished();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
};

} // namespace

TEST_F(Registration, WritesTheDataSourceAndAliasKeepingEverythingElse)
{
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));

    const QString shown = odbcinstShows("TALVIX_VIET");
    // The server name has no port, yet Port=14580 is expected.
    for (const char* line :
         {"[TALVIX_VIET]", "Database=TALVIX", "Description=DSN for TALVIX Report",
          "Driver=MSSQL over TDS", "LastUser=report_user", "Servername=plantdb.local", "Port=14580",
          "TDS_Version=7.4", "Encryption=require"})
        EXPECT_TRUE(shown.contains(QLatin1StringView(line))) << line << "\n" << shown.toStdString();
    // The station's own connection goes through the same driver.
    EXPECT_TRUE(DbSession::freeTdsConnectionString("plantdb.local", "TALVIX", "u", "p")
                    .startsWith(QStringLiteral("DRIVER=MSSQL over TDS;")));

    const QByteArray odbc = readAll(odbcIni());
    // The old data source stays at the start: registration adds after it.
    EXPECT_TRUE(odbc.startsWith(SampleOdbcIni)) << odbc.toStdString();
    // Listed under [ODBC Data Sources] as "SQL Server", while the section's Driver= names the
    // driver from odbcinst.ini.
    EXPECT_TRUE(odbc.contains("[ODBC Data Sources]\nTALVIX_VIET = SQL Server\n"))
        << odbc.toStdString();

    const QByteArray tds = readAll(freeTdsConf());
    // The sample stays byte for byte and the alias follows a blank line: host, port, then the safe
    // choices.
    EXPECT_EQ(tds, SampleFreeTdsConf +
                       "\n[plantdb.local]\n\thost = plantdb.local\n\tport = 14580\n" + SafeChoices);
}

TEST_F(Registration, SecondRunLeavesTheFilesAsTheFirst)
{
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    const QByteArray odbc = readAll(odbcIni());
    const QByteArray tds = readAll(freeTdsConf());
    // Inodes are taken too: equal bytes alone would not show whether the file was replaced.
    const ino_t odbcInode = inodeOf(odbcIni());
    const ino_t tdsInode = inodeOf(freeTdsConf());

    ASSERT_TRUE(succeeded(RegisterDataSource()));
    EXPECT_EQ(readAll(odbcIni()), odbc);
    EXPECT_EQ(readAll(freeTdsConf()), tds);
    // Not even rewritten with the same bytes.
    EXPECT_EQ(inodeOf(odbcIni()), odbcInode);
    EXPECT_EQ(inodeOf(freeTdsConf()), tdsInode);
}

TEST_F(Registration, NoPasswordAnywhereButTheScrambledFile)
{
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    // Searched recursively, hidden files included, in all three folders; TALVIX_VIET.DAT lies in
    // the system folder too and passes only because the password is scrambled there.
    for (const QString& folder : {odbcFolder(), freeTdsDir.path(), systemDir.path()}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QByteArray content = readAll(path);
            EXPECT_FALSE(content.contains("S3cret")) << path.toStdString();
        }
    }
}

TEST_F(Registration, ExistingAliasIsUpdatedInPlaceKeepingItsModeAndOtherLines)
{
    // An alias already there, in another case, with a comment line, an extra setting and text
    // after it.
    writeAll(freeTdsConf(), SampleFreeTdsConf +
                                "\n[PlantDB.local]\n\t# the plant's server\n\thost = 10.0.0.9\n"
                                "\tport = 1433\n\tclient charset = UTF-8\n\n# end\n");
    ASSERT_EQ(::chmod(QFile::encodeName(freeTdsConf()).constData(), 0640), 0);
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    // The section keeps its header spelling, comment and client charset; host and port change in
    // place; the security choices follow the section's last setting, before the blank line and '#
    // end'.
    EXPECT_EQ(readAll(freeTdsConf()),
              SampleFreeTdsConf +
                  "\n[PlantDB.local]\n\t# the plant's server\n\thost = plantdb.local\n"
                  "\tport = 14580\n\tclient charset = UTF-8\n" +
                  SafeChoices + "\n# end\n");
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(freeTdsConf()).constData(), &st), 0);
    // The file's 0640 survives the rewrite.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Registration, TheStationsSecurityChoicesGoToTheReportToolsToo)
{
    // A report tool reaches the server as the station does: the same
    // encryption, CA file, name check, TLS 1.0 and TDS version.
    writeAll(systemDir.filePath("rollcheck.ini"),
             "[database]\nencryption = request\nca_file = /etc/ssl/plant-ca.pem\n"
             "check_certificate_hostname = false\nenable_tls_v1 = true\ntds_version = 7.3\n");
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    const QString shown = odbcinstShows("TALVIX_VIET");
    // The data source and the alias both carry rollcheck.ini's choices; false and true come out as
    // no and yes in freetds.conf.
    for (const char* line : {"TDS_Version=7.3", "Encryption=request"})
        EXPECT_TRUE(shown.contains(QLatin1StringView(line))) << line << "\n" << shown.toStdString();
    EXPECT_TRUE(readAll(freeTdsConf())
                    .endsWith("\n[plantdb.local]\n\thost = plantdb.local\n\tport = 14580\n"
                              "\ttds version = 7.3\n\tencryption = request\n\tca file = "
                              "/etc/ssl/plant-ca.pem\n\tcheck certificate hostname = no\n"
                              "\tenable tls v1 = yes\n"))
        << readAll(freeTdsConf()).toStdString();

    // A CA path that would add a line of its own to freetds.conf is not written there.
    writeAll(systemDir.filePath("rollcheck.ini"),
             "[database]\nca_file = \"/tmp/a.pem\n\tdump file = "
             "/tmp/x\"\n");
    // Taken after the first registration, so equality means the alias written above with request
    // and 7.3 is left exactly as it was, neither rewritten nor removed.
    const QByteArray before = readAll(freeTdsConf());
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    EXPECT_EQ(readAll(freeTdsConf()), before);
}

TEST_F(Registration, TheEmbeddedPlantIsRegisteredThroughTheSqliteDriverWithoutAnAlias)
{
    // A data source of an earlier SQL Server configuration is turned into
    // one a report tool can open: the plant file through the SQLite3 driver.
    configure("plantdb.local");
    // First registered as a SQL Server source, so there are server keys to remove.
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    const QByteArray conf = readAll(freeTdsConf());
    // The files and the SQL Server driver name are passed in rather than found.
    const DataSourceFiles files{odbcIni(), freeTdsConf(), QStringLiteral("MSSQL over TDS")};
    const Result<QStringList> written =
        RegisterEmbeddedDataSource("/var/lib/rollcheck/plant.db", "station", "SQLite3", files);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    // Only odbc.ini is reported written; freetds.conf is left alone.
    EXPECT_EQ(written.value(), QStringList{odbcIni()});
    const QString shown = odbcinstShows("TALVIX_VIET");
    for (const char* line :
         {"Database=/var/lib/rollcheck/plant.db", "Driver=SQLite3", "LastUser=station"})
        EXPECT_TRUE(shown.contains(QLatin1StringView(line))) << line << "\n" << shown.toStdString();
    // Every key tied to a server is gone from the section.
    for (const char* gone : {"Servername=", "Server=", "Port=", "TDS_Version=", "Encryption="})
        EXPECT_FALSE(shown.contains(QLatin1StringView(gone))) << gone << "\n"
                                                              << shown.toStdString();
    EXPECT_TRUE(readAll(odbcIni()).contains("TALVIX_VIET = SQLite3\n"));
    EXPECT_EQ(readAll(freeTdsConf()), conf); // no "[sqlite]" host that does not exist

    // Without the driver, nothing, and the answer says why.
    const QByteArray before = readAll(odbcIni());
    // An empty driver name must fail, naming the missing driver, and write nothing.
    const Result<QStringList> none =
        RegisterEmbeddedDataSource("/srv/other.db", "station", QString(), files);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error().contains(QStringLiteral("SQLite3 ODBC driver")));
    EXPECT_EQ(readAll(odbcIni()), before);
}

TEST_F(Registration, ServerWithItsOwnPortKeepsItEverywhere)
{
    // The server names its own port after a comma.
    configure("10.1.2.3,1433");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    const QString shown = odbcinstShows("TALVIX_VIET");
    // Servername keeps the comma form whole and Port gets the part after it; the alias section is
    // named by the whole string but its host drops the port.
    EXPECT_TRUE(shown.contains("Servername=10.1.2.3,1433")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Port=1433")) << shown.toStdString();
    EXPECT_TRUE(
        readAll(freeTdsConf())
            .endsWith("\n[10.1.2.3,1433]\n\thost = 10.1.2.3\n\tport = 1433\n" + SafeChoices));
}

TEST_F(Registration, PortTheSessionCannotUseGivesThePlantsPortEverywhere)
{
    // The station's own session connects to 14580 here; the report tools must too.
    ASSERT_TRUE(DbSession::freeTdsConnectionString("10.1.2.3,0", "TALVIX", "u", "p")
                    .contains(";PORT=14580;"));
    configure("10.1.2.3,0");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    const QString shown = odbcinstShows("TALVIX_VIET");
    EXPECT_TRUE(shown.contains("Port=14580")) << shown.toStdString();
    EXPECT_TRUE(readAll(freeTdsConf())
                    .endsWith("\n[10.1.2.3,0]\n\thost = 10.1.2.3\n\tport = 14580\n" + SafeChoices));
}

TEST_F(Registration, ReadOnlyFileIsSkippedAndTheRestStillWritten)
{
    configure("plantdb.local");
    // Only odbc.ini is made read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(odbcIni()).constData(), 0444), 0);
    // Registration still reports success: the unwritable file is left as it was and freetds.conf
    // is still written.
    EXPECT_TRUE(succeeded(RegisterDataSource()));
    EXPECT_EQ(readAll(odbcIni()), SampleOdbcIni);
    EXPECT_TRUE(readAll(freeTdsConf()).contains("[plantdb.local]"));
    ::chmod(QFile::encodeName(odbcIni()).constData(), 0644);
}

TEST_F(Registration, LinkedFileIsUpdatedWhereItPointsAndStaysALink)
{
    // odbc.ini kept in another folder and linked from the system's place.
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("odbc.ini"));
    // The real file moves out and a symbolic link takes its place.
    ASSERT_TRUE(QFile::rename(odbcIni(), real));
    ASSERT_TRUE(QFile::link(real, odbcIni()));
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    // The link itself stays, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(odbcIni()).isSymLink());
    // In the file, keys are written with blanks around '='; odbcinst prints them without.
    EXPECT_TRUE(readAll(real).contains("\nServername = plantdb.local\n"))
        << readAll(real).toStdString();
    EXPECT_TRUE(odbcinstShows("TALVIX_VIET").contains("Servername=plantdb.local"));
}

TEST_F(Registration, EmptyServerWritesTheDataSourceButNoAlias)
{
    // An empty server name still gives a data source, with an empty Server line, but no
    // freetds.conf section.
    configure(QString());
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    EXPECT_TRUE(readAll(odbcIni()).contains("\nServer = \n"));
    EXPECT_EQ(readAll(freeTdsConf()), SampleFreeTdsConf);
}

TEST_F(Registration, MissingConfigurationFileFailsAndWritesNothing)
{
    const Result<> registered = RegisterDataSource();
    ASSERT_FALSE(registered.ok());
    // No TALVIX_VIET.DAT was written in this test, so the read fails with this message and neither
    // file is touched.
    EXPECT_EQ(registered.error(), QStringLiteral("File not found"));
    EXPECT_EQ(readAll(odbcIni()), SampleOdbcIni);
    EXPECT_EQ(readAll(freeTdsConf()), SampleFreeTdsConf);
}

TEST_F(Registration, MissingFilesAreCreatedReadableByTheReportTools)
{
    // Neither file exists before registration.
    QFile::remove(odbcIni());
    QFile::remove(freeTdsConf());
    configure("plantdb.local");
    ASSERT_TRUE(succeeded(RegisterDataSource()));
    EXPECT_TRUE(odbcinstShows("TALVIX_VIET").contains("Servername=plantdb.local"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(freeTdsConf()).constData(), &st), 0);
    // 0644: readable by report tools running as other users, unlike the configuration file's 0600.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}
