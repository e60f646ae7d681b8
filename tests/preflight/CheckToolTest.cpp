// rollcheck-config check as the administrator runs it before the first shift.
#include "PreflightSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ToolRun.h"

#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"
#include "preflight/PlantRequirements.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

const QString Password = QStringLiteral("Sup3r-Secret");

// A station's folder: its configuration file and, for the embedded engine,
// the demo plant beside it.
class CheckTool : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A kiosk's own exit password unless told otherwise: the default draws a warning.
    void configure(const QString& server, const QString& database,
                   const QString& exitPassword = QStringLiteral("K10SK-7"))
    {
        ConfigRecord record{server, QStringLiteral("station"), Password, database, exitPassword};
        const Result<QByteArray> text = LayOutConfigFile(record);
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(dir.filePath(ConfigFileName), text.value()).ok());
    }

    void demoPlant()
    {
        const ToolRun made = runTool("rollcheck-demo-db", {plant(), "--rolls", "0"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        configure("sqlite", "plant.db");
    }

    // The station's user is the tests' own (root, as the tests run), unless named.
    ToolRun check(const QString& stationUser = QStringLiteral("root"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ROLLCHECK_STATION_USER", stationUser);
        return runTool("rollcheck-config", {"check", "--dir", dir.path()}, {}, env);
    }

    QString plant() const { return dir.filePath("plant.db"); }

    QTemporaryDir dir;
};

TEST_F(CheckTool, TheDemoPlantIsAllOkAndUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(demoPlant());
    const QByteArray before = contentDigest(plant());
    // Without --dir, the configuration is found where the station finds it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_SYSTEM_DIR", dir.path());
    env.insert("ROLLCHECK_STATION_USER", "root");
    const ToolRun r = runTool("rollcheck-config", {"check"}, {}, env);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 22) << r.out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("ok      ")) << line.toStdString();
    EXPECT_TRUE(r.out.contains("ok      configuration " + dir.filePath(ConfigFileName)));
    EXPECT_TRUE(r.out.contains("ok      connection: embedded database " + plant()));
    EXPECT_TRUE(r.out.contains("\nok      journal mode: wal\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(
        QRegularExpression("ok      statement roll detail: accepted \\([0-9.]+ ms\\)")));
    EXPECT_FALSE((r.out + r.err).contains(Password));
    EXPECT_EQ(contentDigest(plant()), before);
}

// The station runs as its own user: an embedded file only root may write
// passes every other line and then refuses every scan. Checked for that user.
TEST_F(CheckTool, TheEmbeddedFileMustBeTheStationUsersToWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "checks for another user only as root";
    ASSERT_NO_FATAL_FAILURE(demoPlant());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
    const ToolRun refused = check(QStringLiteral("nobody"));
    EXPECT_EQ(refused.exitCode, 1) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("FAILED  file access: not for nobody (the station's user): " +
                                     plant() + " (read and write)"))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("chown nobody: " + plant() + " " + dir.path()))
        << refused.out.toStdString();

    // Given to the user, file, WAL files and folder pass.
    for (const QString& path : {plant(), plant() + "-wal", plant() + "-shm", dir.path()}) {
        if (!QFile::exists(path))
            continue;
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    const ToolRun given = check(QStringLiteral("nobody"));
    EXPECT_TRUE(given.out.contains(
        "ok      file access: readable and writable for nobody (the station's user)"))
        << given.out.toStdString();

    // A user that does not exist here: a warning, not a failure.
    const ToolRun unknown = check(QStringLiteral("no-such-station-user"));
    EXPECT_TRUE(unknown.out.contains("WARNING file access: the station's user "
                                     "no-such-station-user does not exist"))
        << unknown.out.toStdString();
}

// The default exit password is printed in README: the check warns while it
// is in force (not written, or written as the default), and its status stays.
TEST_F(CheckTool, TheDefaultExitPasswordIsAWarningNotAFailure)
{
    ASSERT_NO_FATAL_FAILURE(demoPlant());
    for (const QString& exitPassword : {QString(), DefaultExitPassword()}) {
        SCOPED_TRACE(exitPassword.toStdString());
        configure("sqlite", "plant.db", exitPassword);
        const ToolRun r = check();
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("\nWARNING exit password: the default is in force"))
            << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("FAILED")) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(DefaultExitPassword())) << r.out.toStdString();
    }
}

// A plant file made or copied in SQLite's default rollback-journal mode: the
// check puts it in WAL mode as the station would, with a line of its own and
// the one log line every program that opens the plant writes.
TEST_F(CheckTool, APlantFileInRollbackJournalModeIsPutInWalMode)
{
    ASSERT_NO_FATAL_FAILURE(demoPlant());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(plant().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const ToolRun first = check();
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("\nok      journal mode: wal (set now; the file was in delete "
                                   "mode)\n"))
        << first.out.toStdString();
    EXPECT_EQ(first.err, "database: journal mode set to wal (was delete)\n");
    const ToolRun second = check();
    EXPECT_TRUE(second.out.contains("\nok      journal mode: wal\n")) << second.out.toStdString();
    EXPECT_EQ(second.err, "");
}

TEST_F(CheckTool, APlantThatLacksSomethingFailsWithTheRemedy)
{
    const struct {
        const char* name;
        QStringList change;
        QString line;
        int failedLines;
    } cases[] = {
        // An automatic index cannot be dropped: the table is made anew without it.
        {"no unique index",
         {"CREATE TABLE CHK_COPY AS SELECT * FROM MK_CHK_ROLLNUM", "DROP TABLE MK_CHK_ROLLNUM",
          "ALTER TABLE CHK_COPY RENAME TO MK_CHK_ROLLNUM"},
         QStringLiteral("FAILED  unique index on MK_CHK_ROLLNUM.ROLL_NUM: missing: without it two "
                        "stations can record one roll twice; create it on the plant's server "
                        "with: ") +
             QLatin1StringView(RollNumberIndexStatement),
         1},
        {"a missing column",
         {"ALTER TABLE MK_WS_PATTERN DROP COLUMN LL_T"},
         "FAILED  column MK_WS_PATTERN.LL_T: cannot be read (",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(demoPlant());
        ASSERT_TRUE(runOnFile(plant(), c.change));
        const QByteArray before = contentDigest(plant());
        const ToolRun r = check();
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.line)) << r.out.toStdString();
        EXPECT_EQ(r.out.count("FAILED"), c.failedLines) << r.out.toStdString();
        EXPECT_EQ(contentDigest(plant()), before);
    }
}

TEST_F(CheckTool, NoConfigurationFailsAtTheFirstLine)
{
    const ToolRun r = check();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("FAILED  configuration " + dir.filePath(ConfigFileName)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("rollcheck-config write"));
}

// A loopback port that answers the FreeTDS login as SQL Server answers a
// wrong password: a pre-login reply, then error 18456 "Login failed".
class RefusingServer
{
public:
    quint16 port() const { return listener_.port(); }

    // Answers one client: what the login packet carried is returned. A tool
    // that never calls is given up after a generous bound.
    QByteArray answerOne() const
    {
        pollfd waiting{listener_.fd(), POLLIN, 0};
        if (::poll(&waiting, 1, 60000) != 1)
            return {};
        const int client = ::accept(listener_.fd(), nullptr, nullptr);
        if (client < 0)
            return {};
        QByteArray login;
        for (int packet = 0; packet < 8; ++packet) {
            const QByteArray in = readPacket(client);
            if (in.isEmpty())
                break;
            if (quint8(in[0]) == 0x12)
                writeAll(client, preloginReply());
            else if (quint8(in[0]) == 0x10) {
                login += in;
                if (in[1] & 0x01) {
                    writeAll(client, loginFailed());
                    break;
                }
            }
        }
        ::close(client);
        return login;
    }

private:
    static QByteArray readPacket(int client)
    {
        QByteArray header(8, 0);
        if (!readAll(client, header))
            return {};
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        QByteArray body(qMax(0, length - 8), 0);
        if (!readAll(client, body))
            return {};
        return header + body;
    }
    static bool readAll(int client, QByteArray& buffer)
    {
        qsizetype got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(client, buffer.data() + got, size_t(buffer.size() - got));
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }
    static void writeAll(int client, const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::write(client, data.constData() + sent, size_t(data.size() - sent));
            if (n <= 0)
                return;
            sent += n;
        }
    }
    static QByteArray packet(const QByteArray& body)
    {
        QByteArray p;
        const int length = int(body.size()) + 8;
        p.append(char(0x04)).append(char(0x01));
        p.append(char(length >> 8)).append(char(length & 0xff));
        p.append(4, char(0)); // spid, packet id, window
        p[6] = 1;
        return p + body;
    }
    static QByteArray preloginReply()
    {
        // VERSION, ENCRYPTION (not supported), terminator.
        QByteArray options;
        options.append("\x00\x00\x0b\x00\x06", 5);
        options.append("\x01\x00\x11\x00\x01", 5);
        options.append('\xff');
        options.append("\x0f\x00\x07\xd0\x00\x00", 6); // 15.0.2000
        options.append('\x02');
        return packet(options);
    }
    static QByteArray utf16(const QString& text)
    {
        QByteArray out;
        for (const QChar c : text)
            out.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return out;
    }
    static QByteArray loginFailed()
    {
        const QString message = QStringLiteral("Login failed for user 'station'.");
        const QString server = QStringLiteral("PLANT");
        QByteArray error;
        const quint32 number = 18456;
        error.append(reinterpret_cast<const char*>(&number), 4);
        error.append(char(1)).append(char(14)); // state, class
        const quint16 length = quint16(message.size());
        error.append(reinterpret_cast<const char*>(&length), 2).append(utf16(message));
        error.append(char(server.size())).append(utf16(server));
        error.append(char(0));    // procedure name
        error.append(4, char(0)); // line number
        QByteArray body;
        body.append(char(0xaa));
        const quint16 size = quint16(error.size());
        body.append(reinterpret_cast<const char*>(&size), 2).append(error);
        body.append("\xfd\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13); // DONE, error
        return packet(body);
    }

    LoopbackListener listener_;
};

TEST_F(CheckTool, AWrongPasswordIsAClearFailureThatNeverShowsIt)
{
    RefusingServer server;
    ASSERT_NE(server.port(), 0);
    ASSERT_NO_FATAL_FAILURE(configure(QStringLiteral("127.0.0.1,%1").arg(server.port()), "PLANT"));
    // A server without a certificate, met as such: the login goes to it at once.
    QFile ini(dir.filePath("rollcheck.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[database]\nencryption = request\nca_file =\n");
    ini.close();
    QProcess process;
    process.start(toolDir() + "/rollcheck-config", {"check", "--dir", dir.path()});
    ASSERT_TRUE(process.waitForStarted());
    const QByteArray login = server.answerOne();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_FALSE(login.isEmpty()) << "the tool never tried to log in";
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("FAILED  connection: server 127.0.0.1 port %1, "
                                            "database PLANT, login station")
                                 .arg(server.port())))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Login failed for user 'station'")) << out.toStdString();
    EXPECT_TRUE(out.contains("and the login and password")) << out.toStdString();
    EXPECT_FALSE((out + err).contains(Password)) << (out + err).toStdString();
}

TEST_F(CheckTool, ASettingTheStationCannotTakeIsAWarningLine)
{
    ASSERT_NO_FATAL_FAILURE(demoPlant());
    QFile ini(dir.filePath("rollcheck.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[print]\ncopies = 12\n");
    ini.close();
    const ToolRun r = runTool("rollcheck-config", {"check", "--dir", dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "WARNING rollcheck.ini: [print] copies = 12 is outside 1 to 9; 1 is used\n")))
        << r.out.toStdString();
}

TEST_F(CheckTool, EveryProgramAnswersHelpAndEnds)
{
    // Asked for help, a program prints its usage and ends: the station never
    // starts on the display, whatever DISPLAY names.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    for (const char* program :
         {"rollcheck", "rollcheck-config", "rollcheck-demo-db", "rollcheck-report"}) {
        for (const char* ask : {"--help", "-h"}) {
            const ToolRun r = runTool(program, {ask}, {}, env);
            EXPECT_EQ(r.exitCode, 0) << program << " " << ask << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: %1").arg(program)))
                << program << " " << ask << ": " << r.out.toStdString();
        }
    }
}

TEST_F(CheckTool, VersionComesFromTheProject)
{
    for (const char* program : {"rollcheck-config", "rollcheck-demo-db", "rollcheck"}) {
        const ToolRun r = runTool(program, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << program;
        EXPECT_EQ(r.out, QStringLiteral("%1 %2\n").arg(program, ROLLCHECK_VERSION_TEXT));
    }
}

} // namespace
