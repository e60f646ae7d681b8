/*
 * Reads the plant database's server, login, password and database name from fields 1 to 4 of the
 * configuration file, then opens a DbSession with them. On an embedded server the database name is
 * taken relative to the configuration file's folder, and the timeouts come from the settings file
 * in that same folder.
 */
#include "config/PlantSession.h"

#include "base/StationError.h"
#include "config/ConfigFile.h"
#include "config/StationSettings.h"
#include "db/DbSession.h"

#include <QDir>
#include <QFileInfo>

bool PlantDatabase::embedded() const
{
    return DbSession::isEmbeddedServer(server);
}

QString PlantDatabase::databaseToOpen() const
{
    // Example: with configPath "/sys/cfg" and database "plant.db", the result is "/sys/plant.db"
    // when embedded; otherwise the name is passed on as it stands.
    return embedded() ? QFileInfo(configPath).dir().absoluteFilePath(database) : database;
}

Result<PlantDatabase> ReadPlantDatabase(const QString& configPath)
{
    PlantDatabase plant;
    plant.configPath = configPath;
    try {
        plant.server = ReadConfigFieldFrom(configPath, 1);
        plant.login = ReadConfigFieldFrom(configPath, 2);
        plant.password = ReadConfigFieldFrom(configPath, 3);
        plant.database = ReadConfigFieldFrom(configPath, 4);
    } catch (const StationError& error) {
        return Result<PlantDatabase>::failure(error.message());
    }
    return plant;
}

bool OpenPlantSession(DbSession& session, const PlantDatabase& plant)
{
    session.setServerName(plant.server);
    session.setUserID(plant.login);
    session.setPassword(plant.password);
    session.setDatabaseName(plant.databaseToOpen());
    const DatabaseSettings bounds = ReadDatabaseSettingsFrom(
        QFileInfo(plant.configPath).dir().filePath(QLatin1StringView(StationSettingsFileName)));
    session.setTimeouts(bounds.loginTimeout, bounds.statementTimeout);
    return session.Connect();
}
