#pragma once

#include <QString>

// The FreeTDS ODBC driver under the name the system's odbcinst.ini gives it
// (the driver whose library is libtdsodbc, else one named like FreeTDS;
// "FreeTDS" when none is listed). The station's own connection and the data
// source written for the report tools name the same driver.
QString installedFreeTdsDriver();

// The SQLite3 ODBC driver under the name odbcinst.ini gives it (its library
// is libsqlite3odbc); empty when it is not installed. A report tool reaches
// the embedded plant file through it.
QString installedSqliteDriver();
