#pragma once

#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/TdsServer.h"

#include <QByteArray>
#include <QString>
#include <memory>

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

// A plant served over TDS, with the station folder naming the server.
struct ServedPlant {
    // The demo plant, or one of `rolls` rolls of one kind (any may follow any
    // other in a load) and the workers W1..W8.
    explicit ServedPlant(int rolls = 0);
    PlantFolder folder;
    std::unique_ptr<TdsServer> server;
};
