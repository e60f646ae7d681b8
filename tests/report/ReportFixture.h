#pragma once

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "tests/support/QStringPrinter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A small plant whose every roll tells something: rolls of three customers
// (one with a comma and quotes in its name), a roll whose weight is NULL (a
// plant server's column may allow it), a roll without an order, a checked roll
// with no production row at all, rolls checked within the same second, a
// check row without a check time, a roll number recorded with a trailing
// blank, and checks on both sides of every shift boundary.
//
// Work date 2024/03/01, truck 12: R003 06:00:00, R001 and R002 13:59:59,
// R004 14:00:00 (weight NULL), R006 22:00:00 (no production row).
// Truck 7: R005 (no order) next day 05:59, R007 (no check time), "R009 " at
// 05:00 (the evening shift of 2024/02/29). Truck 12 also on 2024/02/29 (R008).
class ReportPlant : public ::testing::Test
{
protected:
    void SetUp() override;

    // Runs statements on the plant file straight through SQLite.
    void exec(const QStringList& statements);
    // The first column of the first row, straight through SQLite.
    QString scalar(const QString& sql) const;

    QTemporaryDir dir;
    QString path;
    DbSession session;
    DbRecordset rs;
};

// The plant's rows of the fixture above.
QStringList reportPlantRows();

// A plant file of the station's schema whose MK_DAYMAKE.WEIGHT allows NULL.
bool makeReportPlantFile(const QString& path, const QStringList& statements);
