// rollcheck-config as the administrator runs it.
#include "config/ConfigFile.h"
#include "tests/support/ToolRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// Each test gets a fresh temporary folder, and the tool is pointed at it with --dir, so tests
// never share a configuration file.
class ConfigTool : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString path() const { return dir.filePath(QStringLiteral("TALVIX_VIET.DAT")); }
    // A field of the written file as the station reads it; empty when unreadable.
    QString field(int n) const
    {
        // No key argument is passed, so the file the tool wrote must decode the way the station
        // reads it by default.
        const Result<QString> record = ReadConfigRecordFrom(path());
        EXPECT_TRUE(record.ok()) << record.error().toStdString();
        return CutConfigField(record.value(), n);
    }

    // input becomes the tool's standard input, which is where the database password comes from; an
    // empty input means no password line at all.
    static ToolRun run(const QStringList& args, const QByteArray& input = {})
    {
        return runTool(QStringLiteral("rollcheck-config"), args, input);
    }

    // A file holding an exit password, as the administrator would hand it over.
    QString exitFile(const QByteArray& content) const
    {
        // Every call writes the same exit.txt, so a later call replaces the earlier content.
        const QString file = dir.filePath(QStringLiteral("exit.txt"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return file;
    }

    // No password option is given, because a password on the command line is refused; the password
    // always comes from input.
    QStringList writeArgs(const QString& server = QStringLiteral("plant db 1")) const
    {
        return {"write",   "--dir", dir.path(),   "--server", server,
                "--login", "sa",    "--database", "TALVIX"};
    }
};

} // namespace

TEST_F(ConfigTool, WritesWhatTheStationReadsWithOwnerOnlyMode)
{
    // The password holds a blank, a comma and quotes, and ends in CRLF. Reading field 3 back
    // exactly shows the scrambled line survives the reader's comma and quote rules, and that the
    // line end is not kept.
    const ToolRun written = run(writeArgs(), "pa ss,\"word\"\r\n");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(field(1), QStringLiteral("plant db 1"));
    EXPECT_EQ(field(2), QStringLiteral("sa"));
    EXPECT_EQ(field(3), QStringLiteral("pa ss,\"word\""));
    EXPECT_EQ(field(4), QStringLiteral("TALVIX"));
    // With no exit password given, field 5 stays empty.
    EXPECT_EQ(field(5), QString());

    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // Only the owner may read or write the file: 0600 with no other bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ConfigTool, ExitPasswordFromAFileOrTheSecondInputLine)
{
    // Only the first line of the file becomes the exit password ("ignored" does not), while
    // standard input carries only the database password.
    ToolRun r =
        run(writeArgs() << "--exit-password-file" << exitFile("4242\nignored\n"), "secret\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(5), QStringLiteral("4242"));
    EXPECT_EQ(field(3), QStringLiteral("secret"));

    // With "=-", standard input holds two lines: the database password first, then the exit
    // password.
    r = run(writeArgs() << "--exit-password-file=-", "secret\n5150\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(5), QStringLiteral("5150"));
    EXPECT_EQ(field(3), QStringLiteral("secret"));
}

TEST_F(ConfigTool, RegisterWritesTheReportToolsDataSourceAsTheStationDoes)
{
    // Register takes the server name (sql01) from this written configuration file.
    ASSERT_EQ(run(writeArgs(QStringLiteral("sql01")), "secret\n").exitCode, 0);
    QFile ini(dir.filePath(QStringLiteral("rollcheck.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ca_file setting in rollcheck.ini is expected to reach freetds.conf as "ca file = ...".
    ini.write("[database]\nca_file = /etc/ssl/plant-ca.pem\n");
    ini.close();
    // The machine's drivers; the files written in this test's folder.
    QFile::copy(QStringLiteral("/etc/odbcinst.ini"), dir.filePath(QStringLiteral("odbcinst.ini")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ODBCSYSINI and FREETDSCONF point the tool at this folder, so the data source files are
    // written here and not into the machine's own.
    env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
    env.insert(QStringLiteral("FREETDSCONF"), dir.filePath(QStringLiteral("freetds.conf")));
    const ToolRun r =
        runTool(QStringLiteral("rollcheck-config"), {"register", "--dir", dir.path()}, {}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile odbc(dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(odbc.open(QIODevice::ReadOnly));
    const QByteArray written = odbc.readAll();
    EXPECT_TRUE(written.contains("[TALVIX_VIET]")) << written.toStdString();
    EXPECT_TRUE(written.contains("Servername = sql01")) << written.toStdString();
    // The database password stays in the scrambled file and must not appear in odbc.ini.
    EXPECT_FALSE(written.contains("secret"));
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("ca file = /etc/ssl/plant-ca.pem"));
}

TEST_F(ConfigTool, RegisterFailsSayingWhatItCouldNotWrite)
{
    // What a clean kiosk meets: the embedded plant with no SQLite3 ODBC
    // driver installed, and an odbc.ini this user may not write. Either way
    // register must not say it wrote a data source.
    const struct {
        const char* name;
        QString server;
        QByteArray odbcinst; // the drivers the machine lists
        bool odbcIniReadOnly;
        const char* said;
    } cases[] = {
        {"embedded_without_sqlite_driver", QStringLiteral("sqlite"),
         "[FreeTDS]\nDriver = libtdsodbc.so\n", false, "libsqliteodbc"},
        {"server_with_read_only_odbc_ini", QStringLiteral("sql01"),
         "[FreeTDS]\nDriver = libtdsodbc.so\n", true, "odbc.ini cannot be read or written"},
    };
    // Each case gets its own folder, so a read-only odbc.ini from one case cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const auto file = [&](const char* name) {
            return folder.filePath(QLatin1StringView(name));
        };
        ASSERT_EQ(runTool(QStringLiteral("rollcheck-config"),
                          {"write", "--dir", folder.path(), "--server", c.server, "--login", "sa",
                           "--database", "TALVIX"},
                          "secret\n")
                      .exitCode,
                  0);
        QFile odbcinst(file("odbcinst.ini"));
        ASSERT_TRUE(odbcinst.open(QIODevice::WriteOnly));
        odbcinst.write(c.odbcinst);
        odbcinst.close();
        // An empty odbc.ini is created here so that the end of the loop can check that a failed
        // register left it empty.
        QFile odbc(file("odbc.ini"));
        ASSERT_TRUE(odbc.open(QIODevice::WriteOnly));
        odbc.close();
        if (c.odbcIniReadOnly) {
            ASSERT_EQ(::chmod(QFile::encodeName(odbc.fileName()).constData(), 0444), 0);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ODBCSYSINI"), folder.path());
        env.insert(QStringLiteral("FREETDSCONF"), file("freetds.conf"));
        const ToolRun r = runTool(QStringLiteral("rollcheck-config"),
                                  {"register", "--dir", folder.path()}, {}, env);
        // Failure must be exit code 1, with the reason on standard error and no "data source"
        // success line on standard output.
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1StringView(c.said))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("data source TALVIX_VIET:")))
            << r.out.toStdString();
        ASSERT_TRUE(odbc.open(QIODevice::ReadOnly));
        EXPECT_EQ(odbc.readAll(), QByteArray());
        odbc.close();
    }
}

TEST_F(ConfigTool, ShowMasksThePasswords)
{
    // This password contains a comma, and the exit password comes from a file.
    ASSERT_EQ(
        run(writeArgs() << "--exit-password-file" << exitFile("8642"), "Sup3r,Secret\n").exitCode,
        0);
    const ToolRun shown = run({"show", "--dir", dir.path()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("plant db 1")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("TALVIX")));
    // Both passwords are shown only as asterisks; neither their text nor any part of it may appear
    // in the output.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("********")));
    EXPECT_FALSE(shown.out.contains(QStringLiteral("Sup3r")));
    EXPECT_FALSE(shown.out.contains(QStringLiteral("8642")));
}

TEST_F(ConfigTool, UsageErrorsAndRefusalsFailWithoutWriting)
{
    // Each case gives the arguments, the standard input and a piece of the message expected on
    // standard error.
    const struct {
        QStringList args;
        QByteArray input;
        const char* message;
    } cases[] = {
        {{}, {}, "no command"},
        {{"erase", "--dir", "x"}, {}, "unknown command"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l"},
         "pw\n",
         "write needs --database"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d", "--password",
          "pw"},
         {},
         "never from the command line"},
        {{"write", "--dir", "DIR", "--server", "s", "--server", "t", "--login", "l", "--database",
          "d"},
         "pw\n",
         "--server is given twice"},
        {{"write", "--dir", "DIR", "--server", QString(31, u's'), "--login", "l", "--database",
          "d"},
         "pw\n",
         "the server is longer than 30 characters"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d"},
         " pw\n",
         "the password begins or ends with a blank"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d"},
         {},
         "no password on standard input"},
        {{"show"}, {}, "show needs --dir"},
        // An exit password the kiosk's keypad could not type, or none at all.
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d",
          "--exit-password-file", "EMPTY"},
         "pw\n",
         "the exit password in"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d",
          "--exit-password-file=-"},
         "pw\n\n",
         "the exit password in standard input is empty"},
        {{"write", "--dir", "DIR", "--server", "s", "--login", "l", "--database", "d",
          "--exit-password-file", "LOWER"},
         "pw\n",
         "cannot type"},
    };
    // The EMPTY file holds only a line end, and the LOWER file holds lowercase letters, which the
    // kiosk keypad is said not to type.
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    const QString lower = dir.filePath(QStringLiteral("lower.txt"));
    for (const auto& [file, content] :
         {std::pair{empty, QByteArray("\n")}, std::pair{lower, QByteArray("exit42\n")}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    for (const auto& c : cases) {
        QStringList args = c.args;
        // The placeholders become real paths only here, since the temporary folder is known only
        // at run time; replaceInStrings swaps substrings inside each argument.
        args.replaceInStrings(QStringLiteral("DIR"), dir.path());
        args.replaceInStrings(QStringLiteral("EMPTY"), empty);
        args.replaceInStrings(QStringLiteral("LOWER"), lower);
        const ToolRun r = run(args, c.input);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_TRUE(r.err.contains(QLatin1StringView(c.message))) << r.err.toStdString();
        // No case may leave a configuration file behind, so each refusal must happen before
        // anything is written.
        EXPECT_FALSE(QFile::exists(path())) << c.message;
    }
    // After all the refusals there is still no file, so show reports the platform's "File not
    // found".
    const ToolRun missing = run({"show", "--dir", dir.path()});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("File not found")))
        << missing.err.toStdString();
}
