#include "db/PlantSchema.h"

#include "db/PlantSchemaText.h"
#include "db/SqliteDialect.h"

#include <sqlite3.h>

namespace
{

bool execScript(QSqlDatabase& db, const char* script)
{
    sqlite3* handle = sqlitedialect::handleOf(db);
    if (!handle)
        return false;
    return sqlite3_exec(handle, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

const char* const TableNames[] = {
    "TCFUSER",      "MK_DAYMAKE",    "MK_DAY_ORDER", "MK_JSTYLE",      "SMP_REQ",
    "MK_WORKSHEET", "MK_WS_PATTERN", "TSL15",        "MK_CHK_ROLLNUM", nullptr,
};

} // namespace

bool createPlantTables(QSqlDatabase& db)
{
    return execScript(db, plantschema::TablesSql);
}

bool createPlantIndexes(QSqlDatabase& db)
{
    return execScript(db, plantschema::IndexesSql);
}

bool createPlantSchema(QSqlDatabase& db)
{
    return createPlantTables(db) && createPlantIndexes(db) && sqlitedialect::prepareConnection(db);
}

const char* const* plantTableNames()
{
    return TableNames;
}
