#pragma once

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "station/FunctionButtons.h"
#include "station/Keypad.h"
#include "station/RollChecking.h"
#include "station/StationClock.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "tests/support/RecordingMessageBox.h"
#include "ui/StationForm.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Records every box and, with it, what a hook reads off the screen at the
// moment the box appears (a roll field's text when the keypad submits it).
class SnapshotMessageBox : public RecordingMessageBox
{
public:
    std::function<QString()> snapshot;
    QStringList snapshots;

protected:
    void present(const Message& message) override;
};

// The station's handlers on a real form, an embedded plant database in a
// temporary folder, a recording message box and a server clock the test sets.
class RoadFixture : public ::testing::Test
{
protected:
    RoadFixture();
    ~RoadFixture() override;

    // Active workers "Worker 01".."Worker NN" (codes "E001"..) of a work team.
    void addWorkers(const QString& team, int count);
    void addWorker(const QString& team, const QString& code, const QString& name,
                   const QString& useOx = QStringLiteral("0"));
    bool execSql(const QString& sql);

    // The chosen team-group button, as the plant records it: its colour.
    void selectTeamButton(int index);

    // The panels as the operator would see them.
    void showOnly(std::initializer_list<Panel*> panels);

    QTemporaryDir dir;
    DbSession session;
    DbRecordset queryRs;
    StationForm form;
    SnapshotMessageBox messages;

    QString serverText = QStringLiteral("2024-03-01 10:00:00"); // what the server's clock says
    bool connectionLost = false;                                // the server query raises
    QList<int> endedWith;                                       // endProgram statuses
    int unloads = 0;                                            // unloadForm calls

    StationContext ctx;
    RollChecking rolls;
    StationClock clock;
    WorkerRoster workers;
    Keypad keypad;
    FunctionButtons buttons;
};
