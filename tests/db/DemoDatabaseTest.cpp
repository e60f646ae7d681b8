/*
 * Runs the demo-database tool named by ROLLCHECK_DEMO_DB as a child process and checks the file it
 * writes. One test builds three files and compares digests of their contents to check that the
 * output follows the seed, and it also checks that a roll count that is not a number is refused. A
 * fixture builds one 300-roll file for the whole suite and reads it through an embedded session to
 * check the teams, names and showcase rolls in it. Every test sits inside the ROLLCHECK_DEMO_DB
 * guard, so without that definition the file holds no tests.
 */
#include "DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

#ifdef ROLLCHECK_DEMO_DB

// The output path goes first and the options after it. Success needs the tool to finish within two
// minutes, end normally and exit with 0, so a timeout, a crash and a refused option all give
// false.
bool buildDemo(const QString& path, const QStringList& options)
{
    QProcess tool;
    tool.start(QStringLiteral(ROLLCHECK_DEMO_DB), QStringList{path} + options);
    return tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// Every row of every plant table, in insertion order, with its value types.
QByteArray contentDigest(const QString& path)
{
    sqlite3* db = nullptr;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is opened read-only so that measuring it cannot change it. A file that fails to
    // open gives an empty digest, and the seed test checks for that.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {};
    // plantTableNames() ends with a null entry. Each table is read whole in rowid order, so the
    // same rows inserted in another order give a different digest.
    for (const char* const* table = plantTableNames(); *table; ++table) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QByteArray("SELECT * FROM ") + *table + " ORDER BY rowid";
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The storage type goes in before the text, so the integer 25 and the text '25'
                // hash differently.
                hash.addData(QByteArray::number(sqlite3_column_type(stmt, c)));
                // sqlite3_column_text is called before sqlite3_column_bytes, so the length is that
                // of the text form. A NULL adds no bytes and differs from an empty string only by
                // its type.
                hash.addData(
                    QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                   sqlite3_column_bytes(stmt, c)));
                // A separator after each value keeps neighbours apart: without it the values
                // 'ab','c' and 'a','bc' would hash alike.
                hash.addData("\x1f");
            }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return hash.result().toHex();
}

// Seed 7 twice must give equal digests and seed 8 a different one. The empty-digest check stops
// two failed reads from comparing equal.
TEST(DemoDatabase, SameSeedSameContent)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.db"), b = dir.filePath("b.db"), c = dir.filePath("c.db");
    ASSERT_TRUE(buildDemo(a, {"--rolls", "500", "--seed", "7"}));
    ASSERT_TRUE(buildDemo(b, {"--rolls", "500", "--seed", "7"}));
    ASSERT_TRUE(buildDemo(c, {"--rolls", "500", "--seed", "8"}));
    EXPECT_FALSE(contentDigest(a).isEmpty());
    EXPECT_EQ(contentDigest(a), contentDigest(b));
    EXPECT_NE(contentDigest(a), contentDigest(c));
    // 'many' is not a count, so the tool must exit with a failure.
    EXPECT_FALSE(buildDemo(dir.filePath("d.db"), {"--rolls", "many"}));
}

// The demo file is built once per suite because building it runs an external process. Each test
// opens its own session and query object on that shared file.
class DemoPlant : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The directory is held through a static pointer so it and its file outlive each test;
        // TearDownTestSuite deletes it.
        dir = new QTemporaryDir;
        ASSERT_TRUE(buildDemo(dir->filePath("demo.db"), {"--rolls", "300"}));
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override { ASSERT_TRUE(openEmbedded(session, rs, dir->filePath("demo.db"))); }
    // Returns column 0 of the first row as text. A failed query adds a test failure but still
    // returns what FieldValue gives, so the caller's comparison fails too.
    QString single(const QString& sql)
    {
        EXPECT_TRUE(succeeded(rs.OpenQuery(sql)));
        const QString value = rs.FieldValue(0);
        return value;
    }

    static QTemporaryDir* dir;
    DbSession session;
    DbRecordset rs;
};
QTemporaryDir* DemoPlant::dir = nullptr;

TEST_F(DemoPlant, TeamsFillOnePageTwoPagesAndTooMany)
{
    // Counts the users of one team whose USE_OX is '0'.
    const auto active = [this](const char* team) {
        return single(
            QStringLiteral("SELECT COUNT(*) FROM TCFUSER WHERE USE_OX = '0' AND TEAM_CODE = '%1'")
                .arg(QLatin1String(team)));
    };
    EXPECT_EQ(active("2052"), "20");
    EXPECT_EQ(active("2060"), "21");
    EXPECT_EQ(active("2056"), "45");
    EXPECT_EQ(active("2058"), "0");
    // Team 2060 also has users with another USE_OX, so a count that ignored the flag would not
    // give 21.
    EXPECT_NE(single("SELECT COUNT(*) FROM TCFUSER WHERE USE_OX <> '0' AND TEAM_CODE = '2060'"),
              "0");
    // Hangul and Vietnamese names both appear.
    EXPECT_NE(single("SELECT COUNT(*) FROM TCFUSER WHERE EMP_KNAME GLOB '*[가-힣]*'"), "0");
    // Vietnamese names are found by their family-name prefix.
    EXPECT_NE(single("SELECT COUNT(*) FROM TCFUSER WHERE EMP_KNAME LIKE 'Nguyễn%' OR EMP_KNAME "
                     "LIKE 'Trần%'"),
              "0");
}

TEST_F(DemoPlant, ShowcaseRollsCarryTheirCases)
{
    // This is the detail query in T-SQL form, with nested ISNULL and CRLF breaks. The roll number
    // goes in between quotes through arg.
    const QString detail =
        "SELECT F.SNAME, ISNULL(D.TG_CODE, ISNULL(D1.TG_CODE, '')), A.CHULHA_STATUS, A.CHK_STATUS, "
        "ISNULL(E.LL_F, 0.00), A.LOT_NO\r\n"
        "FROM MK_DAYMAKE A LEFT OUTER JOIN MK_DAY_ORDER B ON A.JOB_DATE = B.ORDER_DATE AND "
        "A.MACH_CODE = B.MACH_CODE\r\n"
        "     AND A.ORD_SERL = B.ORD_SERL AND A.DAY_GUBUN = B.DAY_GUBUN\r\n"
        "     LEFT OUTER JOIN SMP_REQ D1 ON B.SMP_NO = D1.SMP_NO AND B.BODY_GUBUN = D1.BODY_GUBUN "
        "AND B.WS_SERL = D1.SERL\r\n"
        "     LEFT OUTER JOIN MK_WORKSHEET D ON B.COM_CODE = D.COM_CODE AND B.PO_NO = D.PO_NO AND "
        "B.WS_SERL = D.WS_SERL\r\n"
        "     LEFT OUTER JOIN MK_WS_PATTERN E ON B.COM_CODE = E.COM_CODE AND B.PO_NO = E.PO_NO\r\n"
        "          AND B.WS_SERL = E.WS_SERL AND B.NAME_NO = E.NAME_NO\r\n"
        "     LEFT OUTER JOIN TSL15 F ON B.COM_CODE = F.CODE\r\n"
        "WHERE A.ROLL_NUM = '%1' ";
    // Each roll is paired with its six expected columns. Blanks are kept, as in ' QLX07 ' and
    // 'L2403A '. A join with no match gives '' for text and '0.0' for ISNULL(E.LL_F, 0.00).
    const struct {
        const char* roll;
        std::vector<std::string> row;
    } cases[] = {
        {"2403010000001", {"HANSOL VINA", "TG01", "N", "Y", "12.5", "L2403A"}},
        {"2403010000004", {"HANSOL VINA", "TG01", "N", "", "12.5", "L2403A"}},
        {"2403010000008", {"HANSOL VINA", "TG01", "Y", "M", "12.5", "L2403A"}},
        {"2403010000010", {"SAIGON KNIT", " QLX07 ", "N", "N", "11", "L2403C"}},
        {"2403010000014", {"태광 비나", "", "N", "N", "0.0", "L2403D"}},
        {"2403010000015", {"태광 비나", "SR-TG", "N", "Y", "10", "L2403D"}},
        {"2403010000017", {"", "", "N", "Y", "0.0", "L2403E"}},
        {"2403010000020", {"HANSOL VINA", "TG01", "N", "Y", "12.5", "L2403A "}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(succeeded(rs.OpenQuery(detail.arg(QLatin1String(c.roll)))));
        // A roll missing from the file leaves the recordset at EOF. The roll number in the message
        // shows which case failed.
        ASSERT_FALSE(rs.IsEOF()) << c.roll;
        std::vector<std::string> row;
        for (int i = 0; i < 6; ++i)
            row.push_back(rs.FieldValue(i).toStdString());
        EXPECT_EQ(row, c.row) << c.roll;
    }
    EXPECT_EQ(single("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '2403010000021'"), "1");
    // No roll number is longer than 13 characters.
    EXPECT_EQ(single("SELECT MAX(LENGTH(ROLL_NUM)) FROM MK_DAYMAKE"), "13");
    // Opening a session puts the file in WAL mode, so the demo file reports wal.
    EXPECT_EQ(single("PRAGMA journal_mode"), "wal");
}

#endif

} // namespace
