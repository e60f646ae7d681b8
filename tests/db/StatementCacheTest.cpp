// The embedded engine keeps the statements of a session's connection between
// uses. What must hold: a kept statement answers with this call's values,
// holds no lock or snapshot between uses, a failed one is not reused, and the
// session still closes its connection.
#include "DbTestSupport.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/StatementCache.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using statementcache::shapeOf;

TEST(StatementShape, LiteralsThatStandForValuesBecomeParameters)
{
    struct Case {
        const char* text;
        const char* shape;
        QList<QByteArray> values;
    } cases[] = {
        {"SELECT COUNT(*) FROM T\r\nWHERE ROLL_NUM = '2403010000002' ",
         "SELECT COUNT(*) FROM T\r\nWHERE ROLL_NUM = ? ",
         {"2403010000002"}},
        {"VALUES ('R1',\r\n        '2024/03/01', 'N',\r\n        GETDATE()) ",
         "VALUES (?,\r\n        ?, ?,\r\n        GETDATE()) ",
         {"R1", "2024/03/01", "N"}},
        {"SELECT X FROM T WHERE A = 'O''Brien' AND B<>'' AND C IN ('x','y')",
         "SELECT X FROM T WHERE A = ? AND B<>? AND C IN (?,?)",
         {"O'Brien", "", "x", "y"}},
        {"SELECT IFNULL(A.NOTE, '') AS NOTE", "SELECT IFNULL(A.NOTE, ?) AS NOTE", {""}},
        {"SELECT X FROM T WHERE TRUCK_NO = '트럭 7'",
         "SELECT X FROM T WHERE TRUCK_NO = ?",
         {"트럭 7"}},
        {"SELECT X FROM T WHERE A = '-- not a comment' OR B = '/* nor this */'",
         "SELECT X FROM T WHERE A = ? OR B = ?",
         {"-- not a comment", "/* nor this */"}},
        // Where a literal is not a value it stays: an alias, a LIKE pattern, a
        // literal after SELECT, a blob, quoted names, comments.
        {"SELECT 'x' AS 'y' FROM T", "SELECT 'x' AS 'y' FROM T", {}},
        {"SELECT X FROM T WHERE A LIKE 'R%'", "SELECT X FROM T WHERE A LIKE 'R%'", {}},
        {"SELECT X FROM T WHERE A = X'0A'", "SELECT X FROM T WHERE A = X'0A'", {}},
        {"SELECT \"it's\", [a'b] FROM T WHERE \"x\"\"y\" = 'v'",
         "SELECT \"it's\", [a'b] FROM T WHERE \"x\"\"y\" = ?",
         {"v"}},
        {"-- it's a note\nSELECT X FROM T WHERE A = 'v' /* 'w' */",
         "-- it's a note\nSELECT X FROM T WHERE A = ? /* 'w' */",
         {"v"}},
    };
    for (const Case& c : cases) {
        const auto shape = shapeOf(QByteArray(c.text));
        ASSERT_TRUE(shape) << c.text;
        EXPECT_EQ(shape->text, QByteArray(c.shape)) << c.text;
        EXPECT_EQ(shape->values, c.values) << c.text;
    }
}

TEST(StatementShape, TextsThatCannotBeShapedSafelyAreNot)
{
    const QByteArray nul("SELECT X FROM T WHERE A = 'T\0x'", 31);
    for (const QByteArray& text :
         {nul, QByteArray("SELECT X FROM T WHERE A = ?"),
          QByteArray("SELECT X FROM T WHERE A = :a"), QByteArray("SELECT X FROM T WHERE A = @a"),
          QByteArray("SELECT X FROM T WHERE A = $a"), QByteArray("SELECT X FROM T WHERE A = 'open"),
          QByteArray("SELECT X FROM T WHERE \"open = 'v'"),
          QByteArray("PRAGMA journal_mode = 'wal'"),
          QByteArray("CREATE TABLE T (A TEXT CHECK (A <> ''))")})
        EXPECT_FALSE(shapeOf(text)) << text.constData();
}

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
        handle = sqlitedialect::handleOf(session->Connection());
        ASSERT_TRUE(sqlite3_open(path.toUtf8().constData(), &other) == SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(other); }

    QString truckOf(const char* roll)
    {
        const QString sql =
            QStringLiteral("SELECT TRUCK_NO FROM MK_CHK_ROLLNUM\r\nWHERE ROLL_NUM = '%1' ")
                .arg(roll);
        if (!rs.OpenQuery(sql) || rs.IsEOF())
            return QStringLiteral("<none>");
        return rs.FieldValue(0);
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

TEST_F(KeptStatements, AStatementRunAgainAnswersWithItsOwnValuesAndSeesOtherStationsWrites)
{
    EXPECT_EQ(truckOf("R1"), "T1");
    const int kept = statementsOfTheConnection();
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(truckOf("R3"), "<none>");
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

TEST_F(KeptStatements, AFailedStatementIsNotReusedAndTheTransactionStillWorks)
{
    const auto insert = [this](const char* roll) {
        return rs.ExecuteSql(
            QStringLiteral(
                "SET NOCOUNT ON\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, "
                "TRUCK_NO, EMP_CODE, CHULHA_CHK, INS_DATE)\r\nVALUES ('%1', '2024/03/02', "
                "'T5', '7', 'N', GETDATE()) ")
                .arg(roll));
    };
    rs.BeginTrans();
    EXPECT_TRUE(insert("R5"));
    EXPECT_FALSE(insert("R5")) << "the roll number is unique";
    EXPECT_TRUE(insert("R6")) << "the shape is prepared anew after a failure";
    rs.RollbackTrans();
    EXPECT_EQ(truckOf("R5"), "<none>");
    EXPECT_EQ(truckOf("R6"), "<none>");

    rs.BeginTrans();
    EXPECT_TRUE(insert("R7"));
    rs.CommitTrans();
    EXPECT_EQ(truckOf("R7"), "T5");
    EXPECT_FALSE(anyStatementRunning());
}

TEST_F(KeptStatements, TheCacheKeepsAFewShapesAndTheSessionStillClosesItsConnection)
{
    // More shapes than the cache holds: the oldest are finalized.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(rs.OpenQuery(
            QStringLiteral("SELECT %1, TRUCK_NO FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1'")
                .arg(i)));
    statementcache::Cache* cache = statementcache::cacheOf(handle);
    ASSERT_TRUE(cache);
    EXPECT_LE(cache->size(), 32);
    EXPECT_LE(statementsOfTheConnection(), 32);

    // The session's close finalizes them first: the connection really closes
    // (a connection SQLite refused to close would keep the file open).
    sqlite3_close(other);
    other = nullptr;
    const QString file = QFileInfo(path).canonicalFilePath();
    const auto openCopies = [&file] {
        int n = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += QFile::symLinkTarget(fds.filePath(fd)) == file;
        return n;
    };
    ASSERT_GT(openCopies(), 0);
    session.reset();
    EXPECT_EQ(statementcache::cacheOf(handle), nullptr);
    EXPECT_EQ(openCopies(), 0);
}

} // namespace
