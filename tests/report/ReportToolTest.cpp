// rollcheck-report as the office runs it: commands, files, failures.
#include "ReportFixture.h"
#include "tests/support/ToolRun.h"

#include "config/ConfigWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{

// Gives an empty string when the file cannot be opened, so a missing file compares as empty.
QString readAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// Adds to the plant fixture a configuration file in the test directory and a way to run the built
// tool against that directory.
class ReportTool : public ReportPlant
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the directory and plant file exist before the
        // configuration names them.
        ReportPlant::SetUp();
        // The configuration names the plant file beside it, as at a station.
        configure("sqlite", "plant.db");
    }

    // Lays out configuration text for the given server and database with user "report" and writes
    // it. Calling it again overwrites the file, which is how a test switches to another database.
    void configure(const QString& server, const QString& database)
    {
        const Result<QByteArray> text =
            LayOutConfigFile({server, "report", "secret", database, {}});
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(dir.filePath("TALVIX_VIET.DAT"), text.value()).ok());
    }

    ToolRun run(QStringList args) const
    {
        // args is taken by value, so --dir is added to a copy. --dir points the tool at the
        // fixture's configuration and files.
        args << "--dir" << dir.path();
        return runTool(QStringLiteral("rollcheck-report"), args);
    }
};

} // namespace

TEST_F(ReportTool, LoadSheetAsTextOnStandardOutput)
{
    // Without --csv or --pdf, the sheet goes to standard output as text.
    const ToolRun load = run({"load", "--date", "2024/03/01", "--truck", "12"});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    EXPECT_TRUE(load.out.startsWith("Load sheet\n"));
    EXPECT_TRUE(load.out.contains("Workers:    김민준 (52001), Nguyễn Văn An (52002)\n"));
    EXPECT_TRUE(
        load.out.contains(QRegularExpression("\n +2  R001 +HANSOL VINA +ST-1 +CM30 SINGLE "
                                             "JERSEY +COMBO 1 +L1 +25\\.30  03-01 13:59:59\n")))
        << load.out.toStdString();
    // Truck 12 on this date: 5 rolls, 80.05 kg, 2 without weight. This matches the truck 12 line
    // of the day totals.
    EXPECT_TRUE(load.out.contains(QRegularExpression("\nTotal +5 +80\\.05 +2\n")));
    // Nothing was written to the plant's tables.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"), "9");

    // The --option=value form is accepted too. A date with no rolls still succeeds, with a "no
    // rolls" note.
    const ToolRun empty = run({"load", "--date=2024/03/02", "--truck=12"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.out.contains("no rolls"));

    // Written to a file, the sheet is summed up in one line, in good English.
    const ToolRun one = run({"load", "--date", "2024/03/01", "--truck", "7", "--worker", "52002",
                             "--csv", dir.filePath("one.csv")});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    // With one roll the summary says "1 roll", not "1 rolls".
    EXPECT_TRUE(one.out.contains(": 1 roll\n")) << one.out.toStdString();
}

TEST_F(ReportTool, DayTotalsAsCsvAndPdfFiles)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString csv = dir.filePath("day.csv"), pdf = dir.filePath("day.pdf");
    // One run writes both the CSV and the PDF and prints a summary line.
    const ToolRun day = run({"day", "--date", "2024/03/01", "--csv", csv, "--pdf", pdf});
    ASSERT_EQ(day.exitCode, 0) << day.err.toStdString();
    EXPECT_TRUE(day.out.contains("work date 2024/03/01: 8 rolls"));
    const QString table = readAll(csv);
    EXPECT_TRUE(
        table.startsWith("work_date,section,key,name,rolls,net_kg,rolls_without_weight\r\n"));
    EXPECT_TRUE(table.contains("2024/03/01,customer,C2,한세 베트남,2,49.90,0\r\n"));
    // The CSV ends with the grand total line and its CR LF.
    EXPECT_TRUE(table.endsWith("2024/03/01,total,,,8,130.05,2\r\n"));

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected :
         {"Day's totals", "Per shift", "(Evening) 2024/02/29", "Per truck", "Per customer",
          "한세 베트남", "Per worker", "Nguyễn Văn An", "130.05", "Page 1 of 1"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;

    QProcess png;
    // Renders page 1 at 40 dpi. pdftoppm names the file from the prefix plus "-1.png".
    png.start("pdftoppm", {"-png", "-r", "40", "-f", "1", "-l", "1", pdf, dir.filePath("page")});
    ASSERT_TRUE(png.waitForFinished(60000));
    EXPECT_EQ(png.exitCode(), 0);
    QImage page(dir.filePath("page-1.png"));
    ASSERT_FALSE(page.isNull());
    // A4 upright: 210 x 297 mm.
    EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210.0, 0.01);
}

TEST_F(ReportTool, FailuresGiveTheirMessageAndStatusOne)
{
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each case gives arguments and a piece of the expected error text. The cases cover a date
    // that does not exist, the wrong separator, a trailing newline, a missing required option, an
    // option the command does not take, an unknown command, an unknown truck, and an unwritable
    // output path, which the message names.
    const std::vector<Case> cases = {
        {{"load", "--date", "2024/02/30", "--truck", "12"}, "bad date '2024/02/30'"},
        {{"day", "--date", "2024-03-01"}, "bad date '2024-03-01'"},
        {{"day", "--date", "2024/03/01\n"}, "bad date '2024/03/01\n'"},
        {{"day"}, "day needs --date"},
        {{"load", "--date", "2024/03/01"}, "load needs --truck"},
        {{"day", "--date", "2024/03/01", "--truck", "12"}, "unknown option or argument '--truck'"},
        {{"ship", "--date", "2024/03/01"}, "unknown command 'ship'"},
        {{"load", "--date", "2024/03/01", "--truck", "13"}, "unknown truck '13'"},
        {{"load", "--date", "2024/03/01", "--truck", "12", "--csv", "/nonexistent/x.csv"},
         "/nonexistent/x.csv"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.args);
        // Every failure exits with status 1.
        EXPECT_EQ(result.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
}

TEST_F(ReportTool, AFileIsWrittenWholeOrNotAtAll)
{
    const QString csv = dir.filePath("load.csv");
    QFile old(csv);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The CSV starts with old content, so the test can tell whether it was touched.
    old.write("yesterday's sheet\n");
    old.close();
    // The PDF cannot be written: neither file changes.
    const ToolRun failed = run({"load", "--date", "2024/03/01", "--truck", "12", "--pdf",
                                dir.filePath("missing/load.pdf"), "--csv", csv});
    // The PDF's folder does not exist, so the run fails. The CSV, though writable, keeps its old
    // content.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(readAll(csv), "yesterday's sheet\n");

    const ToolRun written = run({"load", "--date", "2024/03/01", "--truck", "12", "--csv", csv});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // Six line ends: the header plus the five rolls of truck 12.
    EXPECT_EQ(readAll(csv).count("\r\n"), 6);
    // No temporary file named after load.csv is left behind after a successful write.
    EXPECT_EQ(QDir(dir.path()).entryList({"load.csv.*"}, QDir::Files), QStringList());
}

TEST_F(ReportTool, ADatabaseItCannotReach)
{
    // A plant server where nothing listens: refused at once.
    configure("127.0.0.1,1", "TALVIX");
    const ToolRun server = run({"day", "--date", "2024/03/01"});
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_TRUE(server.err.contains("cannot reach the plant database (server 127.0.0.1,1"))
        << server.err.toStdString();

    // An embedded database whose file is missing is reported as not found.
    configure("sqlite", "gone.db");
    const ToolRun embedded = run({"day", "--date", "2024/03/01"});
    EXPECT_EQ(embedded.exitCode, 1);
    EXPECT_TRUE(embedded.err.contains("database file not found")) << embedded.err.toStdString();

    // Without a configuration file the run fails with some message on standard error.
    QFile::remove(dir.filePath("TALVIX_VIET.DAT"));
    const ToolRun noConfig = run({"day", "--date", "2024/03/01"});
    EXPECT_EQ(noConfig.exitCode, 1);
    EXPECT_FALSE(noConfig.err.isEmpty());
}
