#pragma once

#include <QSqlDatabase>

// The plant tables the station reads and writes, on an open embedded (QSQLITE)
// connection. Table and index texts live in schema/plant.sql and
// schema/plant-indexes.sql.

// Tables, keys and indexes. Existing tables are left alone. False on failure.
bool createPlantSchema(QSqlDatabase& db);

// The two halves on their own, for bulk loads that add the indexes last.
bool createPlantTables(QSqlDatabase& db);
bool createPlantIndexes(QSqlDatabase& db);

// Names of the tables the station needs in a database file.
const char* const* plantTableNames(); // null-terminated
