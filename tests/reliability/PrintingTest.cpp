// The load sheet at the bay's printer: a CUPS scheduler of the test's own
// (tests/support/CupsServer.h) with queues whose backend keeps each job as a
// file, the real station (the driver process) ending a load with OK, and
// rollcheck-report --print. The printed document is read back as text.
#include "printing/SheetPrinter.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/CupsServer.h"
#include "tests/support/ToolRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString Queue = QStringLiteral("bay");

// Waits (up to the bound) until the station's log holds the text; a command
// that reads the screen (and changes nothing) brings its log in meanwhile.
bool waitForLog(StationProcess& station, const QString& text, int boundMs = 30000)
{
    const QDeadlineTimer bound(boundMs);
    while (!station.log().contains(text)) {
        if (bound.hasExpired())
            return false;
        station.command(QStringLiteral("screen"));
        QThread::msleep(20);
    }
    return true;
}

// The station's settings beside its configuration: no tones, the bay's printer.
void writePrintSettings(const PlantFolder& folder, const QString& printer)
{
    QFile ini(folder.path(QStringLiteral("rollcheck.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[sound]\nenabled = false\n[print]\nprinter = %1\ncopies = 1\n")
                  .arg(printer)
                  .toUtf8());
}

class Printing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups_.started()) << cups_.errorText().toStdString();
        ASSERT_EQ(cups_.addQueue(Queue), QString());
        // The station and the tool reach the scheduler as any CUPS client.
        qputenv("CUPS_SERVER", cups_.serverText().toLocal8Bit());
        folder_.writeConfig();
    }
    void TearDown() override { qunsetenv("CUPS_SERVER"); }

    // A load of three rolls on truck T-77 by W1, ended with OK; the station's
    // answers, in order.
    QStringList loadAndConfirm(StationProcess& station)
    {
        QStringList answers;
        answers << station.command(QStringLiteral("worker"), QStringLiteral("W1"));
        answers << station.command(QStringLiteral("truck"), QStringLiteral("T-77"));
        for (int n = 1; n <= 3; ++n)
            answers << station.command(QStringLiteral("scan"), rollNumber(n));
        answers << station.command(QStringLiteral("ok"));
        return answers;
    }

    CupsServer cups_;
    PlantFolder folder_{10};
};

TEST_F(Printing, OkPrintsTheLoadSheetOfTheTruckAndWorkerOnTheQueue)
{
    writePrintSettings(folder_, Queue);
    StationProcess station(folder_, folder_.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    for (const QString& answer : loadAndConfirm(station))
        EXPECT_EQ(answer, QStringLiteral("accepted")) << station.log().toStdString();
    ASSERT_TRUE(cups_.waitForJobs(Queue, 1))
        << station.log().toStdString() << cups_.errorText().toStdString();
    // Right after OK the next load goes on; the printer never holds it up.
    EXPECT_EQ(station.command(QStringLiteral("worker"), QStringLiteral("W1")),
              QStringLiteral("accepted"));
    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0);

    const QString printed = CupsServer::documentText(cups_.printedJobs(Queue).first());
    for (const QString& part : {QStringLiteral("T-77"), QStringLiteral("W1"), rollNumber(1),
                                rollNumber(2), rollNumber(3)})
        EXPECT_TRUE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
    EXPECT_TRUE(station.log().contains(QStringLiteral("print: load sheet of truck T-77")))
        << station.log().toStdString();
}

TEST_F(Printing, CancelAndAnEmptyLoadPrintNothing)
{
    writePrintSettings(folder_, Queue);
    StationProcess station(folder_, folder_.path(QStringLiteral("run")));
    ASSERT_TRUE(station.started()) << station.log().toStdString();
    station.command(QStringLiteral("worker"), QStringLiteral("W1"));
    station.command(QStringLiteral("truck"), QStringLiteral("T-1"));
    station.command(QStringLiteral("scan"), rollNumber(1));
    EXPECT_EQ(station.command(QStringLiteral("cancel")), QStringLiteral("accepted"));
    // OK on a load whose base roll never passed: nothing was recorded.
    station.command(QStringLiteral("worker"), QStringLiteral("W1"));
    station.command(QStringLiteral("truck"), QStringLiteral("T-2"));
    EXPECT_EQ(station.command(QStringLiteral("ok")), QStringLiteral("accepted"));
    station.send(QStringLiteral("exit"), QStringLiteral("3917"));
    EXPECT_EQ(station.finish(), 0);
    EXPECT_TRUE(cups_.printedJobs(Queue).isEmpty());
    EXPECT_FALSE(station.log().contains(QStringLiteral("print: load sheet of")))
        << station.log().toStdString();
}

// A sheet that cannot go out loses nothing and holds nothing up: the rows
// stay, the log says why, the next load goes on.
TEST_F(Printing, ASheetThatCannotGoOutIsLoggedAndTheStationGoesOn)
{
    struct Case {
        const char* name;
        QString printer;
        std::function<void(CupsServer&)> before;
        const char* why;
    };
    const Case cases[] = {
        {"no such queue", QStringLiteral("nowhere"), [](CupsServer&) {}, "has no queue nowhere"},
        {"queue stopped", Queue, [](CupsServer& cups) { cups.stopQueue(Queue); }, "is stopped"},
        {"no print server", Queue, [](CupsServer& cups) { cups.stop(); },
         "no print server answers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CupsServer cups;
        ASSERT_TRUE(cups.started()) << cups.errorText().toStdString();
        ASSERT_EQ(cups.addQueue(Queue), QString());
        qputenv("CUPS_SERVER", cups.serverText().toLocal8Bit());
        PlantFolder folder(10);
        folder.writeConfig();
        ASSERT_NO_FATAL_FAILURE(writePrintSettings(folder, c.printer));
        c.before(cups);
        StationProcess station(folder, folder.path(QStringLiteral("run")));
        ASSERT_TRUE(station.started()) << station.log().toStdString();
        station.command(QStringLiteral("worker"), QStringLiteral("W1"));
        station.command(QStringLiteral("truck"), QStringLiteral("T-9"));
        EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(4)),
                  QStringLiteral("accepted"));
        EXPECT_EQ(station.command(QStringLiteral("ok")), QStringLiteral("accepted"));
        // The next load is scanned while the sheet fails.
        station.command(QStringLiteral("worker"), QStringLiteral("W1"));
        station.command(QStringLiteral("truck"), QStringLiteral("T-10"));
        EXPECT_EQ(station.command(QStringLiteral("scan"), rollNumber(5)),
                  QStringLiteral("accepted"));
        EXPECT_TRUE(waitForLog(station, QStringLiteral("not printed: ")))
            << station.log().toStdString();
        station.send(QStringLiteral("exit"), QStringLiteral("3917"));
        EXPECT_EQ(station.finish(), 0);
        const QString log = station.log();
        EXPECT_TRUE(log.contains(QStringLiteral("not printed: ")) &&
                    log.contains(QLatin1String(c.why)))
            << log.toStdString();
        EXPECT_TRUE(cups.printedJobs(Queue).isEmpty());
        EXPECT_EQ(
            queryRows(folder.databasePath(), QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"))
                .value(0),
            QStringLiteral("2"));
    }
}

// The print module's answer for a sheet that cannot go out says why, in
// the words the station's log and the report tool pass on.
TEST_F(Printing, TheQueuePrinterSaysWhyASheetDoesNotGoOut)
{
    struct Case {
        const char* name;
        QString queue;
        std::function<void(CupsServer&)> before;
        QString why;
    };
    // In this order: the last one ends the scheduler.
    const Case cases[] = {
        {"no printer set", QString(), [](CupsServer&) {}, QStringLiteral("no printer is set")},
        {"no such queue", QStringLiteral("nowhere"), [](CupsServer&) {},
         QStringLiteral("the print server has no queue nowhere")},
        {"queue stopped", Queue, [](CupsServer& cups) { cups.stopQueue(Queue); },
         QStringLiteral("the queue bay is stopped")},
        {"no print server", Queue, [](CupsServer& cups) { cups.stop(); },
         QStringLiteral("no print server answers with a queue (queue bay)")},
    };
    Sheet sheet;
    sheet.title = QStringLiteral("load sheet");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(cups_);
        const Result<> printed = printSheet(sheet, PrintTarget{c.queue, 1});
        EXPECT_FALSE(printed.ok());
        EXPECT_EQ(printed.error(), c.why);
    }
    EXPECT_TRUE(cups_.printedJobs(Queue).isEmpty());
}

TEST_F(Printing, TheReportToolPrintsTheSameSheetAgain)
{
    writePrintSettings(folder_, Queue);
    {
        StationProcess station(folder_, folder_.path(QStringLiteral("run")));
        ASSERT_TRUE(station.started()) << station.log().toStdString();
        loadAndConfirm(station);
        station.send(QStringLiteral("exit"), QStringLiteral("3917"));
        ASSERT_EQ(station.finish(), 0);
    }
    ASSERT_TRUE(cups_.waitForJobs(Queue, 1));
    const QString date = queryRows(folder_.databasePath(),
                                   QStringLiteral("SELECT DISTINCT CHK_DATE FROM MK_CHK_ROLLNUM"))
                             .value(0);
    QProcessEnvironment env = folder_.environment(folder_.path(QStringLiteral("run")));
    env.insert(QStringLiteral("CUPS_SERVER"), cups_.serverText());
    const QStringList load = {
        QStringLiteral("load"),    QStringLiteral("--date"), date,
        QStringLiteral("--truck"), QStringLiteral("T-77"),   QStringLiteral("--worker"),
        QStringLiteral("W1")};
    // The queue of rollcheck.ini, then one named on the command line.
    const ToolRun again =
        runTool(QStringLiteral("rollcheck-report"), load + QStringList{"--print"}, {}, env);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("printed on queue bay")))
        << again.out.toStdString();
    ASSERT_TRUE(cups_.waitForJobs(Queue, 2));
    const QStringList jobs = cups_.printedJobs(Queue);
    // The same rows as the sheet printed at OK (the printed time aside).
    const auto rollLines = [](const QString& text) {
        QStringList lines;
        for (const QString& line : text.split(u'\n'))
            if (line.contains(QStringLiteral("1000000000")))
                lines << line.simplified();
        return lines;
    };
    EXPECT_EQ(rollLines(CupsServer::documentText(jobs[1])),
              rollLines(CupsServer::documentText(jobs[0])));
    EXPECT_EQ(rollLines(CupsServer::documentText(jobs[0])).size(), 3);

    const ToolRun nowhere = runTool(QStringLiteral("rollcheck-report"),
                                    load + QStringList{"--print", "nowhere"}, {}, env);
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.contains(QStringLiteral("has no queue nowhere")))
        << nowhere.err.toStdString();

    // A copy of the tool with no print module beside it, as a broken install
    // leaves it: the sheet is not printed, and the tool says why.
    const QString bin = folder_.path(QStringLiteral("no-module/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(toolDir() + QStringLiteral("/rollcheck-report"),
                            bin + QStringLiteral("/rollcheck-report")));
    QProcess broken;
    broken.setProcessEnvironment(env);
    broken.start(bin + QStringLiteral("/rollcheck-report"), load + QStringList{"--print"});
    ASSERT_TRUE(broken.waitForFinished(120000));
    const QString why = QString::fromUtf8(broken.readAllStandardError());
    EXPECT_EQ(broken.exitCode(), 1) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("the print support cannot be loaded")))
        << why.toStdString();
    EXPECT_EQ(cups_.printedJobs(Queue).size(), 2);
}

} // namespace
