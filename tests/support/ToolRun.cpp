/*
 * Runs one of the project's programs from toolDir() to its end with the given standard input and
 * environment, and collects its exit code and both outputs as text.
 */
#include "tests/support/ToolRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

QString toolDir()
{
    const QString dir = qEnvironmentVariable("ROLLCHECK_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input,
                const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(toolDir() + u'/' + program, args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    // A program that fails to start, or to end within 120 s, fails the current test, and whatever
    // it wrote is still returned.
    EXPECT_TRUE(process.waitForFinished(120000));
    // The tools write UTF-8 (names in Hangul and Vietnamese).
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
