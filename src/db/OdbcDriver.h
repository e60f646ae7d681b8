#pragma once

#include <QString>

// The FreeTDS ODBC driver under the name the system's odbcinst.ini gives it
// (the driver whose library is libtdsodbc, else one named like FreeTDS;
// "FreeTDS" when none is listed). The station's own connection and the data
// source written for the report tools name the same driver.
QString installedFreeTdsDriver();
