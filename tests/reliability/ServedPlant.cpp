/*
 * Builds the station folders the reliability tests run against. useMachinesOdbcDrivers and
 * writeIni fill in a folder's ODBC driver list and rollcheck.ini, and makeDemoPlant swaps its
 * database for the demo plant. ServedPlant puts these together: the folder, the demo plant when no
 * rolls are asked for, and on FreeTDS a TdsServer over that same file, which the configuration
 * names.
 */
#include "tests/reliability/ServedPlant.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

void useMachinesOdbcDrivers(const PlantFolder& folder)
{
    // Removing first matters because QFile::copy will not overwrite, and a machine without
    // /etc/odbcinst.ini must not keep an old list.
    QFile::remove(folder.path(QStringLiteral("odbcinst.ini")));
    if (QFile::exists(QStringLiteral("/etc/odbcinst.ini")))
        QFile::copy(QStringLiteral("/etc/odbcinst.ini"),
                    folder.path(QStringLiteral("odbcinst.ini")));
}

void makeDemoPlant(PlantFolder& folder)
{
    QFile::remove(folder.databasePath());
    QProcess demo;
    demo.start(binDir() + QStringLiteral("/rollcheck-demo-db"), {folder.databasePath()});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    useMachinesOdbcDrivers(folder);
}

void writeIni(const PlantFolder& folder, const QByteArray& text)
{
    QFile ini(folder.path(QStringLiteral("rollcheck.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    QByteArray database = text;
    // A text without a [database] line gets no encryption settings. For example, kPlantBounds
    // becomes "[database]\nencryption = request\nca_file =\n".
    database.replace("[database]\n", "[database]\nencryption = request\nca_file =\n");
    ini.write("[sound]\nenabled = false\n" + database);
}

TdsServer::Options serverOptions(quint16 port)
{
    TdsServer::Options options;
    options.password = kServerPassword;
    options.database = QStringLiteral("plant.db"); // the name the folder's file gives
    options.port = port;
    return options;
}

std::string engineName(Engine engine)
{
    return engine == Engine::Embedded ? "Embedded" : "FreeTds";
}

void PrintTo(Engine engine, std::ostream* out)
{
    *out << engineName(engine);
}

QString figurePrefix(Engine engine)
{
    return engine == Engine::Embedded ? QString() : QStringLiteral("FreeTDS: ");
}

ServedPlant::ServedPlant(int rolls, Engine engine, const QByteArray& bounds) : folder(rolls)
{
    if (rolls == 0)
        makeDemoPlant(folder);
    if (engine == Engine::Embedded)
        return;
    // makeDemoPlant has already copied the drivers when rolls is 0.
    if (rolls != 0)
        useMachinesOdbcDrivers(folder);
    server = std::make_unique<TdsServer>(folder.databasePath(), serverOptions());
    folder.writeConfig(kServerPassword, server->serverText());
    writeIni(folder, bounds);
}

QString ServedPlant::startError()
{
    // Empty on the embedded engine, where there is no server.
    if (!server || server->started())
        return QString();
    const QString error = server->errorText();
    return error.isEmpty() ? QStringLiteral("the TDS server did not start") : error;
}
