#pragma once

struct sqlite3;

// The plant tables the station reads and writes, on an open SQLite
// connection (a fixture's or a tool's own). Table and index texts live in
// schema/plant.sql and schema/plant-indexes.sql.

// Tables, keys and indexes, and the dialect's functions on the connection.
// Existing tables are left alone. False on failure (sqlite3_errmsg says why).
bool createPlantSchema(sqlite3* handle);

// The two halves on their own, for bulk loads that add the indexes last.
bool createPlantTables(sqlite3* handle);
bool createPlantIndexes(sqlite3* handle);

// Names of the tables the station needs in a database file.
const char* const* plantTableNames(); // null-terminated
