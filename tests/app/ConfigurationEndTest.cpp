// How a station without a configuration it can use ends, as the kiosk's unit
// sees it: the real start-up in a process of its own (the station driver),
// its exit status and its log. The unit restarts every end but 0 and the
// status of a missing configuration; a plant out of reach is tried again.
#include "app/StationProgram.h"
#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace
{

const QFile::Permissions kOpenFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther;

class StationEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), kOpenFolder));
        ASSERT_TRUE(QFile::setPermissions(runtime(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString config() const { return dir.filePath(QLatin1StringView(ConfigFileName)); }
    QString runtime() const { return dir.filePath(QStringLiteral("run")); }

    void configure(const QString& server, const QString& database)
    {
        const ConfigRecord record{server, QStringLiteral("station"), QStringLiteral("pw"), database,
                                  QStringLiteral("K10SK-7")};
        const Result<QByteArray> text = LayOutConfigFile(record);
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(config(), text.value()).ok());
    }

    // The station driver started as the unit starts the station, as `user`
    // (the tests' own user when none), to its end.
    ToolRun start(const struct passwd* user = nullptr)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STATION_SYSTEM_DIR"), dir.path());
        env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
        env.insert(QStringLiteral("FREETDSCONF"), dir.filePath(QStringLiteral("freetds.conf")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("HOME"), runtime());
        QString program = toolDir() + QStringLiteral("/rollcheck-station-driver");
        QStringList args;
        if (user) {
            // The build tree may lie where the user cannot reach it: a copy
            // in the test's folder, which it can.
            const QString copy = dir.filePath(QStringLiteral("rollcheck-station-driver"));
            EXPECT_TRUE(QFile::copy(program, copy));
            args = {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                    QStringLiteral("--regid=%1").arg(user->pw_gid),
                    QStringLiteral("--clear-groups"), copy};
            program = QStringLiteral("setpriv");
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        EXPECT_TRUE(process.waitForStarted());
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir dir;
};

TEST_F(StationEnd, WithoutAUsableConfigurationItEndsWithTheStatusTheUnitDoesNotRestart)
{
    const struct {
        const char* name;
        void (*spoil)(const QString& config);
    } cases[] = {
        {"missing", [](const QString&) {}},
        // A folder in the file's place: unreadable even for root.
        {"unreadable", [](const QString& config) { ASSERT_TRUE(QDir().mkdir(config)); }},
        {"not a configuration",
         [](const QString& config) {
             QFile junk(config);
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write("\n\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(config());
        QDir(config()).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(c.spoil(config()));
        const ToolRun run = start();
        EXPECT_EQ(run.exitCode, StationProgram::kNoConfigurationStatus) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("initialisation failed: ")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("ended: no configuration the station can use in %1").arg(config())))
            << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("ready"))) << run.out.toStdString();
    }
}

// The file root wrote and kept (0600, root's): the station's user reads none
// of it. Root reads every file, so the station runs here as another user.
TEST_F(StationEnd, AConfigurationOnlyRootMayReadEndsItTheSameWay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "starts the station as another user only as root";
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody on this machine";
    ASSERT_NO_FATAL_FAILURE(configure(QStringLiteral("sqlite"), QStringLiteral("plant.db")));
    ASSERT_TRUE(QFile::setPermissions(config(), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(::chown(QFile::encodeName(runtime()).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    const ToolRun run = start(nobody);
    EXPECT_EQ(run.exitCode, StationProgram::kNoConfigurationStatus) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("ended: no configuration the station can use in %1").arg(config())))
        << run.err.toStdString();
}

// A server out of reach may come back: status 1, which the unit restarts.
// Nothing listens on the port, so the refusal comes at once.
TEST_F(StationEnd, APlantOutOfReachEndsWithStatusOne)
{
    LoopbackListener closed;
    ASSERT_NE(closed.port(), 0);
    closed.close();
    ASSERT_NO_FATAL_FAILURE(
        configure(QStringLiteral("127.0.0.1,%1").arg(closed.port()), QStringLiteral("TALVIX")));
    const ToolRun run = start();
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("initialisation failed: ")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("ended: no configuration")))
        << run.err.toStdString();
}

} // namespace
