/*
 * Points the station's system folder and the ODBC and FreeTDS lookups at a temporary folder that
 * holds a new plant database and a configuration file naming it. On destruction it puts back the
 * environment values it found.
 */
#include "tests/app/StationFixture.h"

#include "config/ConfigWriter.h"
#include "tests/db/DbTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The old values are read in the initialiser list, before the body overwrites them.
StationFixture::StationFixture()
    : oldSystemDir_(qgetenv("STATION_SYSTEM_DIR")), oldOdbc_(qgetenv("ODBCSYSINI")),
      oldFreeTds_(qgetenv("FREETDSCONF"))
{
    qputenv("STATION_SYSTEM_DIR", dir_.path().toUtf8());
    qputenv("ODBCSYSINI", dir_.path().toUtf8());
    qputenv("FREETDSCONF", path(QStringLiteral("freetds.conf")).toUtf8());
    EXPECT_TRUE(makePlantFile(databasePath()));
    writeConfig(QStringLiteral("plant.db"));
}

StationFixture::~StationFixture()
{
    qputenv("STATION_SYSTEM_DIR", oldSystemDir_);
    qputenv("ODBCSYSINI", oldOdbc_);
    qputenv("FREETDSCONF", oldFreeTds_);
}

// Always names the sqlite engine with user station and password pw. Only the database and the exit
// password vary.
void StationFixture::writeConfig(const QString& database, const QString& exitPassword)
{
    ConfigRecord record{QStringLiteral("sqlite"), QStringLiteral("station"), QStringLiteral("pw"),
                        database, exitPassword};
    const Result<QByteArray> text = LayOutConfigFile(record);
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    ASSERT_TRUE(WriteConfigFile(path(QStringLiteral("TALVIX_VIET.DAT")), text.value()).ok());
}

void StationFixture::removeConfig()
{
    QFile::remove(path(QStringLiteral("TALVIX_VIET.DAT")));
}
