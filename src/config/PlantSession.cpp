#include "config/PlantSession.h"

#include "base/Log.h"

#include "config/ConfigFile.h"
#include "config/StationSettings.h"
#include "db/DataSourceRegistration.h"
#include "db/DbSession.h"
#include "db/OdbcDriver.h"

#include <QDir>
#include <QFileInfo>

bool PlantDatabase::embedded() const
{
    return DbSession::isEmbeddedServer(server);
}

QString PlantDatabase::databaseToOpen() const
{
    return embedded() ? QFileInfo(configPath).dir().absoluteFilePath(database) : database;
}

Result<PlantDatabase> ReadPlantDatabase(const QString& configPath)
{
    const Result<QString> record = ReadConfigRecordFrom(configPath);
    if (!record.ok())
        return Result<PlantDatabase>::failure(record);
    PlantDatabase plant;
    plant.configPath = configPath;
    plant.server = CutConfigField(record.value(), 1);
    plant.login = CutConfigField(record.value(), 2);
    plant.password = CutConfigField(record.value(), 3);
    plant.database = CutConfigField(record.value(), 4);
    return plant;
}

Result<> OpenPlantSession(DbSession& session, const PlantDatabase& plant)
{
    session.setServerName(plant.server);
    session.setUserID(plant.login);
    session.setPassword(plant.password);
    session.setDatabaseName(plant.databaseToOpen());
    const DatabaseSettings bounds = ReadDatabaseSettingsFrom(
        QFileInfo(plant.configPath).dir().filePath(QLatin1StringView(StationSettingsFileName)));
    session.setTimeouts(bounds.loginTimeout, bounds.statementTimeout);
    session.setSecurity(bounds.security);
    return session.Connect();
}

Result<QStringList> RegisterDataSourceOf(const PlantDatabase& plant)
{
    const DataSourceFiles files = LocateDataSourceFiles();
    // The embedded engine is no server a report tool reaches through
    // FreeTDS (an alias named "sqlite" would point it at a host that does not
    // exist): its data source names the plant file, as the station opens it.
    if (plant.embedded())
        return RegisterEmbeddedDataSource(plant.databaseToOpen(), plant.login,
                                          installedSqliteDriver(), files);
    DataSourceFacts facts;
    facts.server = plant.server;
    facts.login = plant.login;
    facts.database = plant.database;
    facts.security =
        ReadDatabaseSettingsFrom(
            QFileInfo(plant.configPath).dir().filePath(QLatin1StringView(StationSettingsFileName)))
            .security;
    return RegisterDataSource(facts, files);
}

Result<> RegisterDataSource()
{
    // The fields read anew from the file, not those the session was opened with.
    const Result<PlantDatabase> plant = ReadPlantDatabase(ConfigFilePath());
    if (!plant)
        return Result<>::failure(plant);
    // A station on the embedded engine where no SQLite3 ODBC driver is
    // installed has no data source to offer: nothing to say at every start.
    if (plant.value().embedded() && installedSqliteDriver().isEmpty())
        return {};
    if (const Result<QStringList> done = RegisterDataSourceOf(plant.value()); !done)
        stationLog(QStringLiteral("data source: %1 (the station needs no data source; for the "
                                  "report tools, run rollcheck-config register as root once)")
                       .arg(done.error()),
                   LogPriority::Notice);
    return {};
}
