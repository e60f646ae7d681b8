// Opening the plant's database from the configuration file, as the station,
// the pre-flight check and the report tool all do.
#include "config/PlantSession.h"
#include "config/ConfigWriter.h"
#include "db/DbSession.h"
#include "db/PlantSchema.h"
#include "tests/support/ResultAssert.h"
#include "tests/support/SqliteFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Makes the configuration's folder, then lays out a record without a key argument, with fixed
// login and password and no exit password. ASSERTs here return only from this helper, so callers
// wrap it in ASSERT_NO_FATAL_FAILURE.
void writeConfig(const QString& path, const QString& server, const QString& database)
{
    QDir().mkpath(QFileInfo(path).path());
    const Result<QByteArray> content =
        LayOutConfigFile({server, QStringLiteral("sa"), QStringLiteral("pw"), database, {}});
    ASSERT_TRUE(content.ok()) << content.error().toStdString();
    ASSERT_TRUE(WriteConfigFile(path, content.value()).ok());
}

void makePlantFile(const QString& path)
{
    // Makes an SQLite plant file holding the plant schema.
    const SqliteFile file(path);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(createPlantSchema(file.handle()));
}

TEST(PlantSession, OpensTheEmbeddedFileBesideTheConfigurationNotTheWorkingFolder)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("etc/TALVIX_VIET.DAT"));
    ASSERT_NO_FATAL_FAILURE(writeConfig(config, QStringLiteral("sqlite"), "plant.db"));
    ASSERT_NO_FATAL_FAILURE(makePlantFile(dir.filePath(QStringLiteral("etc/plant.db"))));
    // The working folder must not be etc, so a plant.db taken relative to it would be missed: the
    // file has to be found beside the configuration.
    ASSERT_NE(QDir::currentPath(), QDir(dir.filePath("etc")).absolutePath());

    const Result<PlantDatabase> plant = ReadPlantDatabase(config);
    ASSERT_TRUE(plant.ok()) << plant.error().toStdString();
    EXPECT_EQ(plant.value().database, QStringLiteral("plant.db")); // as written
    DbSession session;
    ASSERT_TRUE(succeeded(OpenPlantSession(session, plant.value())));
    EXPECT_TRUE(session.isEmbedded());
}

TEST(PlantSession, NamesTheDatabaseAsItsEngineNeedsIt)
{
    // "sqlite" is matched with blanks trimmed and in any case; for it a relative name is joined to
    // the configuration's folder and an absolute one kept. Any other server gets the name
    // unchanged, even one that looks like a file.
    const struct {
        QString server, database, expected;
    } cases[] = {
        {"sqlite", "plant.db", "/srv/station/etc/plant.db"},
        {" SQLite ", "data/plant.db", "/srv/station/etc/data/plant.db"},
        {"sqlite", "/var/lib/plant.db", "/var/lib/plant.db"},
        {"plant-sql,1433", "TALVIX", "TALVIX"},
        {"plant-sql", "plant.db", "plant.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.server + " " + c.database).toStdString());
        PlantDatabase plant;
        plant.configPath = QStringLiteral("/srv/station/etc/TALVIX_VIET.DAT");
        plant.server = c.server;
        plant.database = c.database;
        EXPECT_EQ(plant.databaseToOpen(), c.expected);
    }
}

TEST(PlantSession, SaysWhyItCannotOpen)
{
    QTemporaryDir dir;
    const Result<PlantDatabase> missing = ReadPlantDatabase(dir.filePath("TALVIX_VIET.DAT"));
    ASSERT_FALSE(missing.ok());
    // A missing configuration gives exactly this message.
    EXPECT_EQ(missing.error(), QStringLiteral("File not found"));

    // A missing embedded file is looked for beside the configuration file and
    // never made there.
    const QString config = dir.filePath(QStringLiteral("etc/TALVIX_VIET.DAT"));
    ASSERT_NO_FATAL_FAILURE(writeConfig(config, QStringLiteral("sqlite"), "plant.db"));
    const Result<PlantDatabase> plant = ReadPlantDatabase(config);
    ASSERT_TRUE(plant.ok());
    DbSession session;
    const Result<> opened = OpenPlantSession(session, plant.value());
    EXPECT_FALSE(opened);
    // The error gives the absolute path it looked for, not plant.db as written.
    EXPECT_TRUE(opened.error().contains(dir.filePath("etc/plant.db")))
        << opened.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("etc/plant.db")));
}

} // namespace
