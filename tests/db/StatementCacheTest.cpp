// The embedded engine runs a statement's shape prepared once per connection,
// with the statement's values bound to it. What must hold: a value is stored
// and found as itself whatever it holds, a shape comes back with this call's
// values and sees other stations' writes, a kept statement holds no lock or
// snapshot between uses, a failed one is finalized and not kept, and the
// session still closes its connection.
#include "DbTestSupport.h"

#include "base/StationError.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/EmbeddedConnection.h"
#include "db/Statement.h"
#include "db/StatementCache.h"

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
        handle = sqlitedialect::handleOf(session->Connection().database);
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
    QStringList checkRows() const
    {
        return rowsOf("SELECT ROLL_NUM || '|' || TRUCK_NO FROM MK_CHK_ROLLNUM ORDER BY rowid");
    }
    QStringList schema() const
    {
        return rowsOf("SELECT type || '|' || name FROM sqlite_master ORDER BY name");
    }
    QStringList fileContents() const { return checkRows() + schema(); }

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

TEST_F(KeptStatements, ValuesThatLookLikeSqlAreStoredAndFoundAsThemselves)
{
    const QStringList values = valuesThatLookLikeSql();
    const QStringList schemaBefore = schema();
    QStringList expected = checkRows();
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        const QString roll = QStringLiteral("V%1").arg(i);
        ASSERT_TRUE(rs.ExecuteSql(checkRow(roll, values[i]))) << rs.lastError().toStdString();
        EXPECT_EQ(truckOf(roll), values[i]);
        expected << roll + u'|' + values[i];
    }
    EXPECT_EQ(checkRows(), expected) << "every value went in as itself";
    EXPECT_EQ(schema(), schemaBefore) << "and changed nothing else";
}

TEST_F(KeptStatements, AValueHoldingANulFailsTheStatementWholeAndWritesNothing)
{
    const QString nul(QChar(0));
    const QStringList before = fileContents();
    EXPECT_FALSE(rs.ExecuteSql(checkRow(QStringLiteral("N1"), QStringLiteral("T") + nul)));
    EXPECT_FALSE(rs.lastError().isEmpty());
    EXPECT_FALSE(rs.ExecuteSql(checkRow(nul + QStringLiteral("' OR ''='"), QStringLiteral("T"))));
    EXPECT_FALSE(rs.ExecuteSql(QStringLiteral("SET NOCOUNT ON\r\nDELETE FROM MK_CHK_ROLLNUM") +
                               nul + QStringLiteral(" WHERE 1 = 0")))
        << "a text is cut at a NUL no more than a value is";
    EXPECT_EQ(fileContents(), before);
    EXPECT_TRUE(rs.ExecuteSql(checkRow(QStringLiteral("N2"), QStringLiteral("T"))))
        << "the shape still runs with other values";
}

TEST_F(KeptStatements, PlacesAndValuesThatDoNotAgreeFailBeforeAnythingIsWritten)
{
    const QString insert =
        QStringLiteral("INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, TRUCK_NO) VALUES ");
    const struct {
        const char* what;
        Statement statement;
    } cases[] = {
        {"a value short",
         Statement(StatementShape{insert + u'(', QStringLiteral(", "), QStringLiteral(")")},
                   {QStringLiteral("X1")})},
        {"a place in a comment",
         Statement(StatementShape{insert + QStringLiteral("('X2', 'T') -- "), QString()},
                   {QStringLiteral("v")})},
        {"a place in a literal",
         Statement(StatementShape{insert + QStringLiteral("('"), QStringLiteral("', 'T')")},
                   {QStringLiteral("X3")})},
        {"a parameter of the fixed text",
         Statement(StatementShape{insert + u'(', QStringLiteral(", ?)")}, {QStringLiteral("X4")})},
        {"a named parameter of the fixed text",
         Statement(StatementShape{insert + u'(', QStringLiteral(", :truck)")},
                   {QStringLiteral("X5")})},
    };
    const QStringList before = fileContents();
    const int prepared = statementsOfTheConnection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(rs.ExecuteSql(c.statement));
        EXPECT_FALSE(rs.lastError().isEmpty());
    }
    EXPECT_EQ(fileContents(), before);
    EXPECT_EQ(statementsOfTheConnection(), prepared) << "nothing of them is kept";
}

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

TEST_F(KeptStatements, AFailedStatementIsFinalizedNotKeptAndTheTransactionStillWorks)
{
    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R5", "T5")));
    const int kept = statementsOfTheConnection();
    EXPECT_FALSE(rs.ExecuteSql(checkRow("R5", "T5"))) << "the roll number is unique";
    EXPECT_EQ(statementsOfTheConnection(), kept - 1) << "the failed shape's statement is gone";
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R6", "T5")))
        << "the shape is prepared anew after a failure";
    EXPECT_EQ(statementsOfTheConnection(), kept);
    EXPECT_FALSE(rs.OpenQuery(QStringLiteral("SELECT NO_SUCH_COLUMN FROM MK_CHK_ROLLNUM")));
    EXPECT_EQ(statementsOfTheConnection(), kept)
        << "a statement that fails to prepare keeps nothing";
    rs.RollbackTrans();
    EXPECT_EQ(truckOf("R5"), "<none>");
    EXPECT_EQ(truckOf("R6"), "<none>");

    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R7", "T5")));
    EXPECT_TRUE(rs.CommitTrans());
    EXPECT_EQ(truckOf("R7"), "T5");
    EXPECT_FALSE(anyStatementRunning());
}

TEST_F(KeptStatements, TheCacheKeepsAFewShapesAndTheSessionStillClosesItsConnection)
{
    // More shapes than the cache holds: the oldest are finalized, and a shape
    // pushed out is prepared again when it comes back.
    ASSERT_EQ(truckOf("R1"), "T1");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(rs.OpenQuery(
            QStringLiteral("SELECT %1, TRUCK_NO FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1'")
                .arg(i)));
    EmbeddedConnection* owner = session->Connection().embedded;
    ASSERT_TRUE(owner);
    auto* cache = &owner->statements();
    EXPECT_EQ(cache->size(), 32);
    EXPECT_EQ(statementsOfTheConnection(), 32);
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(cache->size(), 32);

    // The session's close finalizes them first: the connection really closes
    // (a connection SQLite refused to close would keep the file open).
    sqlite3_close(other);
    other = nullptr;
    ASSERT_GT(openCopiesOf(path), 0);
    session.reset();
    EXPECT_EQ(openCopiesOf(path), 0);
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
    const QString name = QStringLiteral("opened-elsewhere");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        sqlite3* handle = sqlitedialect::handleOf(db);
        {
            DbRecordset rs;
            rs.SetConnection(db);
            ASSERT_TRUE(rs.BeginTrans());
            ASSERT_TRUE(rs.ExecuteSql(checkRow("R'1", "T' --"))) << rs.lastError().toStdString();
            EXPECT_TRUE(rs.CommitTrans());
            DbRecordset second;
            second.SetConnection(db);
            ASSERT_TRUE(second.OpenQuery(truckQuery("R'1")));
            EXPECT_EQ(second.FieldValue(0), "T' --");
            ASSERT_TRUE(
                rs.OpenQuery(QStringLiteral("SELECT ISNULL(INS_DATE, '') FROM MK_CHK_ROLLNUM")));
            EXPECT_FALSE(rs.FieldValue(0).isEmpty()) << "GETDATE and ISNULL as on a session";
            EXPECT_EQ(sqlite3_next_stmt(handle, nullptr), nullptr) << "nothing is kept";

            ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.db")));
            EXPECT_THROW(rs.OpenQuery(truckQuery("R'1")), StationError);
        }
        db.close();
        EXPECT_EQ(openCopiesOf(dir.filePath("moved.db")), 0);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
