// What the embedded engine's kept statements must do beyond what both
// engines do (tests/db/EngineStatementsTest.cpp): a shape comes back with
// this call's values and sees other stations' writes, a kept statement holds
// no lock or snapshot between uses, and a connection opened elsewhere keeps
// nothing and still closes.
#include "DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "base/StationError.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class KeptStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("plant.db");
        ASSERT_TRUE(makePlantFile(
            path, {"PRAGMA journal_mode = WAL",
                   "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
                   "VALUES ('R1', '2024/03/01', 'T1', '7'), ('R2', '2024/03/01', 'T2', '7')"}));
        session = std::make_unique<DbSession>();
        ASSERT_TRUE(openEmbedded(*session, rs, path));
        handle = session->Connection().embedded->handle();
        ASSERT_TRUE(sqlite3_open(path.toUtf8().constData(), &other) == SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(other); }

    QString truckOf(const QString& roll)
    {
        if (!rs.OpenQuery(truckQuery(roll)) || rs.IsEOF())
            return QStringLiteral("<none>");
        return rs.FieldValue(0);
    }

    // Rows of a query as another station reads them, columns joined by '|'.
    QStringList rowsOf(const char* sql) const
    {
        QStringList rows;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        return rows;
    }
    int statementsOfTheConnection() const
    {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            ++n;
        return n;
    }

    bool anyStatementRunning() const
    {
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            if (sqlite3_stmt_busy(s))
                return true;
        return false;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<DbSession> session;
    DbRecordset rs;
    sqlite3* handle = nullptr;
    sqlite3* other = nullptr;
};

TEST_F(KeptStatements, AShapeRunAgainAnswersWithItsOwnValuesAndSeesOtherStationsWrites)
{
    EXPECT_EQ(truckOf("R1"), "T1");
    const int kept = statementsOfTheConnection();
    ASSERT_GT(kept, 0);
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(truckOf("R3"), "<none>");
    // The same fixed texts made anew (a tool's statement) are the same shape.
    ASSERT_TRUE(rs.OpenQuery(Statement(
        StatementShape{QStringLiteral("SELECT TRUCK_NO FROM MK_CHK_ROLLNUM\r\nWHERE ROLL_NUM = "),
                       QStringLiteral(" ")},
        {QStringLiteral("R2")})));
    EXPECT_EQ(rs.FieldValue(0), "T2");
    EXPECT_EQ(statementsOfTheConnection(), kept) << "one shape, prepared once";
    EXPECT_FALSE(anyStatementRunning())
        << "a kept statement holds no lock or snapshot between uses";

    // Another station records R3 and moves R1; the kept statement sees both.
    ASSERT_EQ(
        sqlite3_exec(
            other,
            "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
            "VALUES ('R3', '2024/03/01', 'T3', '8'); UPDATE MK_CHK_ROLLNUM SET TRUCK_NO = 'T9' "
            "WHERE ROLL_NUM = 'R1'",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(truckOf("R3"), "T3");
    EXPECT_EQ(truckOf("R1"), "T9");
    // Nothing of this connection stands in the way of a full checkpoint.
    int log = -1, done = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done),
              SQLITE_OK);
}

TEST_F(KeptStatements, StatementsWithoutValuesAreKeptByTheirOwnText)
{
    // The clock's statement and the like run again without being translated.
    const int before = statementsOfTheConnection();
    for (int round = 0; round < 3; ++round) {
        for (const char* sql :
             {" SELECT GETDATE() ", "SELECT 'one' AS ANSWER", "SELECT ISNULL(NULL, 'two')"}) {
            ASSERT_TRUE(rs.OpenQuery(QString::fromLatin1(sql))) << sql;
            EXPECT_FALSE(rs.FieldValue(0).isEmpty()) << sql;
        }
        ASSERT_TRUE(rs.OpenQuery(QStringLiteral("SELECT ISNULL(NULL, 'two')")));
        EXPECT_EQ(rs.FieldValue(0), QStringLiteral("two"));
        ASSERT_TRUE(rs.OpenQuery(QStringLiteral("SELECT 'one' AS ANSWER")));
        EXPECT_EQ(rs.FieldValue(0), QStringLiteral("one"));
    }
    EXPECT_EQ(statementsOfTheConnection(), before + 3);
    EXPECT_FALSE(anyStatementRunning());
}

// A fixture or a tool that opens the database itself and hands the
// connection to a query object: statements with values run, the dialect is
// there, the file is still watched over, nothing is kept, and the
// connection closes.
TEST(ConnectionOpenedElsewhere, RunsStatementsWithoutKeepingAnyAndStillCloses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    {
        SqliteFile file(path);
        ASSERT_TRUE(file.isOpen());
        sqlite3* handle = file.handle();
        {
            DbRecordset rs;
            rs.SetConnection(handle);
            ASSERT_TRUE(rs.BeginTrans());
            ASSERT_TRUE(succeeded(rs.ExecuteSql(checkRow("R'1", "T' --"))));
            EXPECT_TRUE(rs.CommitTrans());
            DbRecordset second;
            second.SetConnection(handle);
            ASSERT_TRUE(second.OpenQuery(truckQuery("R'1")));
            EXPECT_EQ(second.FieldValue(0), "T' --");
            ASSERT_TRUE(
                rs.OpenQuery(QStringLiteral("SELECT ISNULL(INS_DATE, '') FROM MK_CHK_ROLLNUM")));
            EXPECT_FALSE(rs.FieldValue(0).isEmpty()) << "GETDATE and ISNULL as on a session";
            EXPECT_EQ(sqlite3_next_stmt(handle, nullptr), nullptr) << "nothing is kept";

            ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.db")));
            EXPECT_THROW(rs.OpenQuery(truckQuery("R'1")), StationError);
        }
    }
    EXPECT_EQ(openCopiesOf(dir.filePath("moved.db")), 0);
}

} // namespace
