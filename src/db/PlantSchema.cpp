/*
 * Builds the plant schema on an SQLite connection by running the table and index texts as scripts;
 * a null handle gives false without calling SQLite.
 */
#include "db/PlantSchema.h"

#include "db/PlantSchemaText.h"
#include "db/SqliteDialect.h"

#include <sqlite3.h>

namespace
{

bool execScript(sqlite3* handle, const char* script)
{
    return handle && sqlite3_exec(handle, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

const char* const TableNames[] = {
    "TCFUSER",      "MK_DAYMAKE",    "MK_DAY_ORDER", "MK_JSTYLE",      "SMP_REQ",
    "MK_WORKSHEET", "MK_WS_PATTERN", "TSL15",        "MK_CHK_ROLLNUM", nullptr,
};

} // namespace

bool createPlantTables(sqlite3* handle)
{
    return execScript(handle, plantschema::TablesSql);
}

bool createPlantIndexes(sqlite3* handle)
{
    return execScript(handle, plantschema::IndexesSql);
}

bool createPlantSchema(sqlite3* handle)
{
    // Stops at the first failure, so indexes are made only after their tables and the dialect's
    // functions only after both.
    return createPlantTables(handle) && createPlantIndexes(handle) &&
           sqlitedialect::prepareConnection(handle);
}

const char* const* plantTableNames()
{
    return TableNames;
}
