// Both engines prepare a statement's shape once per connection and bind the
// statement's values to it: the embedded one, and the ODBC path (the plant's
// server; here an SQLite file through its ODBC driver). What must hold on
// each: a value is stored and found as itself whatever it holds, however
// long, a statement that cannot run as given fails whole, a shape comes back
// with this call's values, a failed statement is not kept and the
// transaction around it still works, and the session frees its statements
// and closes its connection.
#include "DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/EngineConnection.h"
#include "db/OdbcConnection.h"
#include "db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

enum class Engine { Embedded, Odbc };

class EngineStatements : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("plant.db");
        ASSERT_TRUE(makePlantFile(
            path, {"INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
                   "VALUES ('R1', '2024/03/01', 'T1', '7'), ('R2', '2024/03/01', 'T2', '7')"}));
        session = std::make_unique<DbSession>();
        if (GetParam() == Engine::Embedded) {
            ASSERT_TRUE(openEmbedded(*session, rs, path));
        } else {
            const Result<> connected = session->ConnectOdbc(sqliteOdbcString(path));
            ASSERT_TRUE(connected) << connected.error().toStdString();
            rs.SetConnection(session->Connection());
        }
        ASSERT_TRUE(session->Connection().engine);
    }

    QString truckOf(const QString& roll)
    {
        if (!rs.OpenQuery(truckQuery(roll)) || rs.IsEOF())
            return QStringLiteral("<none>");
        return rs.FieldValue(0);
    }

    // The check table as another station reads it, straight from the file.
    QStringList checkRows() const
    {
        QStringList rows;
        sqlite3* other = nullptr;
        sqlite3_open(path.toUtf8().constData(), &other);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other,
                           "SELECT ROLL_NUM || '|' || TRUCK_NO FROM MK_CHK_ROLLNUM ORDER BY rowid",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(other);
        return rows;
    }

    QStringList schema() const
    {
        QStringList rows;
        sqlite3* other = nullptr;
        sqlite3_open(path.toUtf8().constData(), &other);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT type || '|' || name FROM sqlite_master ORDER BY name", -1,
                           &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(other);
        return rows;
    }

    int kept() const { return session->Connection().engine->kept(); }
    // The statements the connection holds prepared: on the embedded engine
    // every one SQLite has (a statement leaked outside the cache counts too),
    // on the ODBC path the kept shapes.
    int prepared() const
    {
        if (GetParam() == Engine::Odbc)
            return kept();
        int n = 0;
        sqlite3* handle = session->Connection().embedded->handle();
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s;
             s = sqlite3_next_stmt(handle, s))
            ++n;
        return n;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<DbSession> session;
    DbRecordset rs;
};

TEST_P(EngineStatements, ValuesAreStoredAndFoundAsThemselvesHoweverLong)
{
    QStringList values = valuesThatLookLikeSql();
    // Longer than a read of the driver's text takes at once, with Hangul
    // across the boundaries of the parts.
    values << QString(300, u'가') << QStringLiteral("x").repeated(255) + QStringLiteral("트럭")
           << QStringLiteral("A").repeated(5000);
    QStringList expected = checkRows();
    const QStringList schemaBefore = schema();
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].left(40).toStdString());
        const QString roll = QStringLiteral("V%1").arg(i);
        ASSERT_TRUE(succeeded(rs.ExecuteSql(checkRow(roll, values[i]))));
        EXPECT_EQ(truckOf(roll), values[i]);
        expected << roll + u'|' + values[i];
    }
    EXPECT_EQ(checkRows(), expected) << "every value went in as itself";
    EXPECT_EQ(schema(), schemaBefore) << "and changed nothing else";
    EXPECT_EQ(kept(), 2) << "one statement per shape, prepared once";
}

TEST_P(EngineStatements, StatementsThatCannotRunAsGivenFailWholeAndWriteNothing)
{
    const QString nul(QChar(0));
    const QString insert =
        QStringLiteral("INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, TRUCK_NO) VALUES ");
    const struct {
        const char* what;
        Statement statement;
    } cases[] = {
        {"a NUL in a value", checkRow(QStringLiteral("N1"), QStringLiteral("T") + nul)},
        {"a NUL before a quote in a value",
         checkRow(nul + QStringLiteral("' OR ''='"), QStringLiteral("T"))},
        {"a NUL in the text",
         Statement(QStringLiteral("SET NOCOUNT ON\r\nDELETE FROM MK_CHK_ROLLNUM") + nul +
                   QStringLiteral(" WHERE 1 = 0"))},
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
        {"a column that is not there", Statement(QStringLiteral("SELECT NO_SUCH_COLUMN FROM "
                                                                "MK_CHK_ROLLNUM"))},
    };
    const QStringList before = checkRows() + schema();
    const int preparedBefore = prepared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<> opened = rs.OpenQuery(c.statement);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(opened.error().isEmpty());
        EXPECT_TRUE(rs.IsEOF());
    }
    EXPECT_EQ(checkRows() + schema(), before);
    EXPECT_EQ(kept(), 0) << "nothing of them is kept";
    EXPECT_EQ(prepared(), preparedBefore) << "nor left prepared";
    EXPECT_TRUE(rs.ExecuteSql(checkRow(QStringLiteral("N2"), QStringLiteral("T"))))
        << "the shape still runs with other values";
}

// A statement the engine refuses answers why and leaves no row of the
// statement before it to be read as its own.
TEST_P(EngineStatements, AFailedStatementAnswersWhyAndLeavesNoRow)
{
    ASSERT_TRUE(rs.OpenQuery(QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM")));
    ASSERT_FALSE(rs.IsEOF());
    const Result<> opened = rs.OpenQuery(QStringLiteral("SELECT NO_SUCH_COLUMN FROM MK_DAYMAKE"));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    EXPECT_EQ(opened.kind(), FailureKind::Other);
    EXPECT_TRUE(rs.IsEOF());
    const Result<> executed =
        rs.ExecuteSql(QStringLiteral("SET NOCOUNT ON\r\nINSERT INTO NO_SUCH_TABLE VALUES (1)"));
    EXPECT_FALSE(executed);
    EXPECT_FALSE(executed.error().isEmpty());
    // STYLE_NO of the existence query names one table's column only.
    EXPECT_TRUE(rs.OpenQuery(
        QStringLiteral("SELECT STYLE_NO FROM MK_DAYMAKE A LEFT OUTER JOIN MK_JSTYLE C ON 1 = 0")));
}

TEST_P(EngineStatements, AShapeRunAgainAnswersWithItsOwnValues)
{
    EXPECT_EQ(truckOf("R1"), "T1");
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(truckOf("R3"), "<none>");
    // Another station records R3; the kept statement sees it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
                           "VALUES ('R3', '2024/03/01', 'T3', '8')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(truckOf("R3"), "T3");
    EXPECT_EQ(kept(), 1);
}

TEST_P(EngineStatements, AFailedStatementIsNotKeptAndTheTransactionAroundItStillWorks)
{
    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R5", "T5")));
    const int held = prepared();
    const Result<> again = rs.ExecuteSql(checkRow("R5", "T5"));
    EXPECT_FALSE(again) << "the roll number is unique";
    EXPECT_EQ(prepared(), held - 1) << "the failed shape's statement is gone";
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R6", "T5")))
        << "the shape is prepared anew after a failure";
    EXPECT_EQ(prepared(), held);
    EXPECT_FALSE(rs.OpenQuery(QStringLiteral("SELECT NO_SUCH_COLUMN FROM MK_CHK_ROLLNUM")));
    EXPECT_EQ(prepared(), held) << "a statement that fails to prepare keeps nothing";
    rs.RollbackTrans();
    EXPECT_EQ(truckOf("R5"), "<none>") << "the statements ran inside the transaction";
    EXPECT_EQ(truckOf("R6"), "<none>");

    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R7", "T5")));
    EXPECT_TRUE(rs.CommitTrans());
    EXPECT_EQ(truckOf("R7"), "T5");
    EXPECT_TRUE(checkRows().contains(QStringLiteral("R7|T5")));
}

TEST_P(EngineStatements, TheCacheKeepsAFewShapesAndTheSessionStillClosesItsConnection)
{
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(rs.OpenQuery(
            QStringLiteral("SELECT %1, TRUCK_NO FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1'")
                .arg(i)));
        ASSERT_EQ(rs.FieldValue(0), QString::number(i));
    }
    EXPECT_EQ(kept(), 32);
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(kept(), 32);
    if (GetParam() == Engine::Embedded) {
        EXPECT_EQ(prepared(), 32) << "the shapes pushed out are finalized";
    }
    ASSERT_GT(openCopiesOf(path), 0);
    session.reset();
    EXPECT_EQ(openCopiesOf(path), 0);
}

// A query object outlives the connection it was bound to when the session
// opens again (or goes): it finds that connection closed, and the session's
// new one is the only one open on the file.
TEST_P(EngineStatements, AQueryObjectOfAClosedConnectionFindsItClosed)
{
    ASSERT_EQ(truckOf("R1"), "T1");
    const Result<> reopened = GetParam() == Engine::Embedded
                                  ? session->Connect()
                                  : session->ConnectOdbc(sqliteOdbcString(path));
    ASSERT_TRUE(succeeded(reopened));
    EXPECT_EQ(openCopiesOf(path), 1) << "the earlier connection was closed";
    const Result<> ran = rs.OpenQuery(truckQuery("R1"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(ran.error(), "not connected to the database");
    EXPECT_FALSE(rs.BeginTrans());

    rs.SetConnection(session->Connection());
    EXPECT_EQ(truckOf("R1"), "T1");
    session.reset();
    EXPECT_FALSE(rs.OpenQuery(truckQuery("R1")));
    EXPECT_EQ(openCopiesOf(path), 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineStatements,
                         ::testing::Values(Engine::Embedded, Engine::Odbc),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Embedded ? "Embedded" : "Odbc";
                         });

TEST(OdbcOpenedElsewhere, RunsStatementsWithoutKeepingAnyAndStillCloses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    Result<std::unique_ptr<OdbcConnection>> connected =
        OdbcConnection::connect(sqliteOdbcString(path), 10, 30, 0);
    ASSERT_TRUE(connected) << connected.error().toStdString();
    std::unique_ptr<OdbcConnection> odbc = std::move(connected).value();
    {
        DbRecordset rs;
        rs.SetConnection(*odbc);
        ASSERT_TRUE(succeeded(rs.ExecuteSql(checkRow("R'1", "T' --"))));
        DbRecordset second;
        second.SetConnection(*odbc);
        ASSERT_TRUE(second.OpenQuery(truckQuery("R'1")));
        EXPECT_EQ(second.FieldValue(0), "T' --");
    }
    EXPECT_EQ(odbc->kept(), 0);
    odbc.reset();
    EXPECT_EQ(openCopiesOf(path), 0);
}

} // namespace
