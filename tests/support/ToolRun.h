#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one run of a program of the project gave.
struct ToolRun {
    int exitCode = -1; // -1 when it did not end normally
    QString out;
    QString err;
};

// The folder of the project's programs: ROLLCHECK_BIN_DIR, else the test
// program's own (the programs are built beside the tests).
QString toolDir();

// Runs a program of the project to its end with the given standard input.
ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {},
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
