#pragma once

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "station/KeyCodes.h"
#include "station/RollChecking.h"
#include "station/StationContext.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/SqliteFile.h"
#include "ui/StationForm.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// One station on a plant database file: its own session and query object,
// its own form with the checking panel open, and a box that records.
struct TestStation {
    explicit TestStation(const QString& databaseFile);
    ~TestStation();

    // A worker chosen on the worker panel (the fixture starts with E001).
    void chooseWorker(const QString& code, const QString& name = QStringLiteral("Worker"));
    // The operator's road: a worker chosen, a truck number typed, Enter.
    void openLoad(const QString& truckNo);
    // A roll typed into a roll field and Enter pressed.
    void enterRoll(qint16 index, const QString& roll);

    // The window takes the keyboard focus, so the focus moves can be checked.
    void activate();

    DbSession session;
    DbRecordset queryRs;
    StationForm form;
    RecordingMessageBox messages;
    StationContext ctx;
    RollChecking rolls;
};

// The plant's production data for a few rolls, and the check table, in a
// SQLite file of the plant's schema.
struct Fabric {
    QString yarn = QStringLiteral("CM30");
    QString tg = QStringLiteral("TG01");
    QString tf = QStringLiteral("TF01");
    QString tfs = QStringLiteral("TFS01");
    QString llF = QStringLiteral("12.5"); // SQL number literals
    QString llB = QStringLiteral("14");
    QString llT = QStringLiteral("0");
    bool worksheet = true; // else the codes come from the sample request
    bool sampleRequest = false;
};

struct RollRow {
    QString lot = QStringLiteral("LOT-A");
    QString shipped = QStringLiteral("N"); // CHULHA_STATUS
    QString check = QStringLiteral("Y");   // CHK_STATUS
};

class RollFixture : public ::testing::Test
{
protected:
    RollFixture();
    ~RollFixture() override;

    // An order of its own for a kind of fabric; returns its serial.
    int addFabric(const Fabric& fabric = Fabric());
    void addRoll(const QString& roll, int fabric, const RollRow& row = RollRow());
    void addCheck(const QString& roll, const QString& date, const QString& truck,
                  const QString& worker);

    // Direct access to the file, past the station.
    bool exec(const QString& sql);
    QStringList column(const QString& sql);
    int countOf(const QString& sql);
    // Every row of every table, in one text each: what "nothing else changed" compares.
    QStringList everything();

    std::unique_ptr<TestStation> newStation();

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<SqliteFile> raw; // the file past the station
    std::unique_ptr<TestStation> station;
    int nextOrder_ = 1;

    static inline const QString kDate = QStringLiteral("2024/03/07");
    static inline const QString kWorker = QStringLiteral("E001");
};
