// The database password and the exit password stay where they belong: in the
// 0600 configuration file and in the station's memory; never in its log, the
// registered data source, or any process's command line.
#include "tests/reliability/ServedPlant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

const QString kPassword = QStringLiteral("Qx7-sEcReT-pw!");
const QString kExitPassword = QStringLiteral("8642");

// Processes whose command line holds the text.
QStringList commandLinesHolding(const QString& text)
{
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs)) {
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8()))
            found << pid;
    }
    return found;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Secrets, PasswordsNeverReachTheLogTheDataSourceOrACommandLine)
{
    PlantFolder plant(5);
    plant.writeConfig(kPassword, QStringLiteral("sqlite"), kExitPassword);
    // The machine's drivers: the embedded plant's data source names the
    // SQLite3 ODBC driver.
    useMachinesOdbcDrivers(plant);
    EXPECT_EQ(QFileInfo(plant.path(QStringLiteral("TALVIX_VIET.DAT"))).permissions() & 0x0777,
              QFile::ReadUser | QFile::WriteUser);

    StationProcess station(plant, plant.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started());
    EXPECT_EQ(station.command(QStringLiteral("worker"), QStringLiteral("W1")),
              QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("truck"), QStringLiteral("T1")),
              QStringLiteral("accepted"));
    EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(1)), QStringLiteral("accepted"));
    EXPECT_EQ(commandLinesHolding(kPassword), QStringList());
    // A wrong exit password, then the right one typed on the keypad.
    EXPECT_EQ(station.command(QStringLiteral("exit"), QStringLiteral("1234")),
              QStringLiteral("still-running"));
    station.send(QStringLiteral("exit"), kExitPassword);
    EXPECT_EQ(station.finish(), 0);

    const QString log = station.log();
    EXPECT_TRUE(log.contains(QLatin1String("ended")));
    EXPECT_FALSE(log.contains(kPassword));
    EXPECT_FALSE(log.contains(kExitPassword)) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("1234")));
    const QByteArray odbcIni = contentOf(plant.path(QStringLiteral("odbc.ini")));
    EXPECT_TRUE(odbcIni.contains("[TALVIX_VIET]"));
    EXPECT_FALSE(odbcIni.contains(kPassword.toUtf8()));
    EXPECT_FALSE(
        contentOf(plant.path(QStringLiteral("freetds.conf"))).contains(kPassword.toUtf8()));
    recordFigure(QStringLiteral("passwords found in log, data source, command lines"),
                 QStringLiteral("0"));
}

TEST(Secrets, AFailedLoginToTheServerDoesNotLogThePassword)
{
    PlantFolder plant(1);
    // Nothing listens on port 1: the login fails at once.
    plant.writeConfig(kPassword, QStringLiteral("127.0.0.1,1"));
    // The machine's ODBC drivers, so the FreeTDS driver really tries the login.
    useMachinesOdbcDrivers(plant);
    StationProcess station(plant, plant.path(QStringLiteral("run")));
    EXPECT_FALSE(station.started());
    EXPECT_EQ(station.finish(), 1);
    const QString log = station.log();
    EXPECT_TRUE(log.contains(QLatin1String("initialisation failed"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("message icon=exclamation title=\"\uC5D0\uB7EC\"")));
    EXPECT_FALSE(log.contains(kPassword)) << log.toStdString();
    EXPECT_FALSE(contentOf(plant.path(QStringLiteral("odbc.ini"))).contains(kPassword.toUtf8()));
}

TEST(Secrets, TheConfigurationToolTakesThePasswordOnItsInputAndWritesTheFile0600)
{
    QTemporaryDir dir;
    QProcess tool;
    // Even with a umask that lets everyone read new files.
    tool.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("umask 000; exec \"$0\" \"$@\""),
                binDir() + QStringLiteral("/rollcheck-config"), QStringLiteral("write"),
                QStringLiteral("--dir"), dir.path(), QStringLiteral("--server"),
                QStringLiteral("sqlite"), QStringLiteral("--login"), QStringLiteral("station"),
                QStringLiteral("--database"), QStringLiteral("plant.db")});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(kPassword.toUtf8() + '\n');
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString file = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(contentOf(file).contains(kPassword.toUtf8())); // scrambled

    QProcess show;
    show.start(binDir() + QStringLiteral("/rollcheck-config"),
               {QStringLiteral("show"), QStringLiteral("--dir"), dir.path()});
    ASSERT_TRUE(show.waitForFinished());
    const QByteArray shown = show.readAllStandardOutput() + show.readAllStandardError();
    EXPECT_TRUE(shown.contains("********")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(kPassword.toUtf8()));
}

} // namespace
