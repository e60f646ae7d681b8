// The sheets as text, CSV and PDF, from fixed figures.
#include "ReportFixture.h"

#include "print/SheetPdf.h"
#include "report/ReportSheet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{

// Builds a load of `rolls` rolls for 2024/03/01, truck 12 and two workers. Roll numbers are
// "24030100" plus the 1-based index padded to five digits, so i = 0 gives 2403010000001. Even i
// goes to worker 52001 and lot L2, odd i to 52002 and L1. The check minute is i % 60.
LoadSheet sampleLoad(int rolls)
{
    LoadSheet load;
    load.workDate = "2024/03/01";
    load.truck = "12";
    load.workers = {{"52001", "김민준"}, {"52002", "Nguyễn Văn An"}};
    for (int i = 0; i < rolls; ++i) {
        RollLine roll;
        roll.roll = QStringLiteral("24030100%1").arg(i + 1, 5, 10, QChar(u'0'));
        roll.worker = i % 2 ? "52002" : "52001";
        roll.checkedAt = QStringLiteral("2024-03-01 10:%1:00").arg(i % 60, 2, 10, QChar(u'0'));
        // Roll 1 has no production row, so its customer, lot and weight stay unset. That is the
        // "(no production row)" case.
        roll.found = i != 1;
        if (roll.found) {
            // Every third roll, i = 0 among them, gets the customer with a comma and double
            // quotes, so the CSV must quote it.
            roll.customer = i % 3 ? "한세 베트남" : "Công ty Dệt, \"Sài Gòn\"";
            roll.style = "ST-2";
            roll.fabric = "Vải thun cotton 2 mặt — một tấm vải rất dài để thử cột";
            roll.combo = "배색 2";
            roll.lot = i % 2 ? "L1" : "L2";
            // Roll 2 is found but never weighed. Each weighed roll gets 25000 + 10·i, in
            // thousandths of a kilogram.
            if (i != 2)
                roll.weight = 25000 + i * 10;
        }
        load.rolls.append(roll);
        // Every roll is added, weighed or not. So with four rolls the total is 4 rolls, 25000 +
        // 25030 = 50030 (50.03), and 2 without weight.
        load.total.add(roll.weight);
    }
    // A single per-lot line that carries the whole load's total. It is a fixed figure, not summed
    // from the rolls.
    load.perLot = {{"L1", {}, load.total}};
    return load;
}

// A fixed print time, so the "Printed:" line can be compared exactly.
const QDateTime kPrinted(QDate(2024, 3, 1), QTime(18, 5));

// Runs pdftotext with -layout so the columns keep their places, writing to standard output ("-").
// A nonzero page limits the run to that page through -f and -l; page 0 reads the whole file. It
// waits up to 60 s and reads the output as UTF-8.
QString pdftotext(const QString& pdf, int page = 0)
{
    QProcess tool;
    QStringList args{"-layout"};
    if (page)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    tool.start("pdftotext", args << pdf << "-");
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(ReportSheetText, LoadSheetHeaderRollsAndTotalsLineUp)
{
    const QString text = sheetText(loadSheetLayout(sampleLoad(4), kPrinted));
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines[0], "Load sheet");
    EXPECT_TRUE(text.contains("Plant:      TALVIX VIET\n"));
    EXPECT_TRUE(text.contains("Work date:  2024/03/01\n"));
    EXPECT_TRUE(text.contains("Truck:      12\n"));
    EXPECT_TRUE(text.contains("Workers:    김민준 (52001), Nguyễn Văn An (52002)\n"));
    EXPECT_TRUE(text.contains("Printed:    2024-03-01 18:05\n"));
    EXPECT_TRUE(text.contains("(no production row)"));
    EXPECT_TRUE(text.contains("(none)")); // the NULL weight

    // Every roll line is as wide on a terminal as the column names above it,
    // whatever mix of Hangul and Vietnamese it holds.
    const qsizetype header = lines.indexOf(lines.filter(QRegularExpression("^No +Roll")).value(0));
    ASSERT_GT(header, 0);
    // The rule line right under the column names sets the width every roll line must match.
    const int width = displayWidth(lines[header + 1]); // the rule
    for (int i = 0; i < 4; ++i) {
        // Roll line i ends with its check time, whose minute is i.
        const QString line = lines[header + 2 + i];
        EXPECT_TRUE(line.endsWith(QStringLiteral("03-01 10:%1:00").arg(i, 2, 10, QChar(u'0'))))
            << line.toStdString();
        EXPECT_EQ(displayWidth(line), width) << line.toStdString();
    }
    // The total line for the four rolls: 4 rolls, 50.03 kg, and 2 rolls without weight (roll 1 not
    // found, roll 2 not weighed).
    EXPECT_TRUE(text.contains(QRegularExpression("\nTotal +4 +50\\.03 +2\n")))
        << text.toStdString();
}

TEST(ReportSheetCsv, OneRowPerRollAndPerTotalLine)
{
    const QByteArray csv = loadSheetCsv(sampleLoad(3));
    // Rows end with CR LF, so splitting leaves an empty last element.
    const QStringList rows = QString::fromUtf8(csv).split("\r\n");
    ASSERT_EQ(rows.size(), 5); // header, 3 rolls, the empty text after the last CR LF
    EXPECT_EQ(rows[0], "work_date,truck,worker_code,worker_name,roll,customer,style,fabric,combo,"
                       "lot,net_weight_kg,checked_at");
    // Roll 0: the quoted customer has its inner quotes doubled, lot L2, and weight 25000 shown as
    // "25.00".
    EXPECT_EQ(rows[1], "2024/03/01,12,52001,김민준,2403010000001,\"Công ty Dệt, \"\"Sài Gòn\"\"\","
                       "ST-2,Vải thun cotton 2 mặt — một tấm vải rất dài để thử cột,배색 2,L2,"
                       "25.00,2024-03-01 10:00:00");
    // No production row, no weight: empty fields, the roll still has its row.
    EXPECT_EQ(rows[2], "2024/03/01,12,52002,Nguyễn Văn An,2403010000002,,,,,,,2024-03-01 10:01:00");
    // Roll 2 has a lot but no weight, so net_weight_kg is empty right before checked_at.
    EXPECT_TRUE(rows[3].contains(",L2,,2024-03-01 10:02:00"));
    EXPECT_TRUE(rows[4].isEmpty());

    DayTotals day;
    day.workDate = "2024/03/01";
    // Each entry is key, name, then {rolls, weight in thousandths of a kg, rolls without weight}.
    // So 80050 prints as 80.05, and the empty name gives an empty field.
    day.trucks = {{"7", {}, {3, 50000, 0}}, {"12", {}, {5, 80050, 2}}};
    day.customers = {{"C3", "Công ty Dệt, \"Sài Gòn\"", {1, 0, 1}}};
    // The grand line has empty key and name fields: 8 rolls, 130.05 kg, 2 without weight.
    day.grand = {8, 130050, 2};
    const QStringList dayRows = QString::fromUtf8(dayTotalsCsv(day)).split("\r\n");
    EXPECT_EQ(dayRows,
              QStringList({"work_date,section,key,name,rolls,net_kg,rolls_without_weight",
                           "2024/03/01,truck,7,,3,50.00,0", "2024/03/01,truck,12,,5,80.05,2",
                           "2024/03/01,customer,C3,\"Công ty Dệt, \"\"Sài Gòn\"\"\",1,0.00,1",
                           "2024/03/01,total,,,8,130.05,2", ""}));
}

// 150 rolls are enough to need at least three pages. This lets the test check the header and
// numbering on each page.
TEST(ReportSheetPdf, PagesRepeatTheHeaderAndCarryTheirNumbers)
{
    // Without pdftotext the PDF cannot be read back, so the test is skipped rather than failed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath("load.pdf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(sheetPdf(loadSheetLayout(sampleLoad(150), kPrinted)));
    out.close();

    const QString all = pdftotext(file);
    // pdftotext ends each page with a form feed, so counting them gives the page count.
    const int pages = int(all.count(u'\f'));
    ASSERT_GE(pages, 3);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdftotext(file, page);
        EXPECT_TRUE(text.contains("Load sheet"));
        EXPECT_TRUE(text.contains("TALVIX VIET"));
        EXPECT_TRUE(text.contains("Nguyễn Văn An (52002)"));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
    }
    // The Hangul and Vietnamese texts come out as written, each roll once.
    EXPECT_TRUE(all.contains("한세 베트남"));
    EXPECT_TRUE(all.contains("배색 2"));
    // Each roll number is 13 characters and unique. A count of one means no row is repeated across
    // a page break and none is lost.
    EXPECT_EQ(all.count("2403010000150"), 1);
    EXPECT_EQ(all.count("2403010000001"), 1);
    // The long fabric name is cut to its column, not run over the next one.
    EXPECT_FALSE(all.contains("thử cột"));
    // The total line is on the last page: 150 rolls.
    EXPECT_TRUE(pdftotext(file, pages).contains(QRegularExpression("Total +150 ")));
}
