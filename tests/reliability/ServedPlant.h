#pragma once

#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/TdsServer.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <ostream>
#include <string>

// The plant's database password in the served plants' station folders.
inline const QString kServerPassword = QStringLiteral("bay-3 secret");

// The folder's ODBC driver list is the machine's, so the station finds FreeTDS.
void useMachinesOdbcDrivers(const PlantFolder& folder);

// The demo plant in a station folder: every showcase roll and team.
void makeDemoPlant(PlantFolder& folder);

// The station folder's rollcheck.ini: sound off and `text` (its [database]
// section, if any, led by what a plant whose server has no certificate tells
// the station: encryption requested, no certificate to verify).
void writeIni(const PlantFolder& folder, const QByteArray& text);

// The tests' server for a station folder: its password, and the database
// name the folder's file gives.
TdsServer::Options serverOptions(quint16 port = 0);

// The engine a station reaches the plant's database through.
enum class Engine {
    Embedded, // the station folder's own SQLite file
    FreeTds,  // the same file behind the tests' TDS server: unixODBC, FreeTDS, loopback
};
// The engine's name in a parameterised test's name, and as GoogleTest prints it.
std::string engineName(Engine engine);
void PrintTo(Engine engine, std::ostream* out);
// What a figure's name starts with: nothing on the embedded engine, so its
// figures keep their names.
QString figurePrefix(Engine engine);

// The short bounds of the plant network tests: a stalled server is answered
// within seconds.
inline constexpr char kShortBounds[] = "[database]\nlogin_timeout = 5\nstatement_timeout = 3\n";
// The station's own bounds (a plant's rollcheck.ini that sets none).
inline constexpr char kPlantBounds[] = "[database]\n";

// A plant with the station folder naming it: on FreeTDS, served over TDS.
// Either way its rows are read and checked in folder.databasePath().
struct ServedPlant {
    // The demo plant, or one of `rolls` rolls of one kind (any may follow any
    // other in a load) and the workers W1..W8. `bounds` is the [database]
    // section of a served plant's rollcheck.ini.
    explicit ServedPlant(int rolls = 0, Engine engine = Engine::FreeTds,
                         const QByteArray& bounds = kShortBounds);

    // Why the stations cannot reach the plant; empty when they can.
    QString startError();

    PlantFolder folder;
    std::unique_ptr<TdsServer> server; // none on the embedded engine
};
