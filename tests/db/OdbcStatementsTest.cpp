// The ODBC path (the plant's server; here an SQLite file through its ODBC
// driver) prepares a statement's shape once per connection and binds the
// statement's values to it. What must hold: a value is stored and found as
// itself whatever it holds, however long, a shape comes back with this call's
// values, a failed statement is not kept and the transaction around it still
// works, and the session frees its statements and closes its connection.
#include "DbTestSupport.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/OdbcConnection.h"
#include "db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Fixture for each test: a fresh SQLite file in a temporary directory holding rows R1→T1 and
// R2→T2, a DbSession connected to it through the ODBC driver, and one recordset bound to that
// session's connection.
class OdbcStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body, so no test runs against a path in a
        // directory that was never made.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("plant.db");
        ASSERT_TRUE(makePlantFile(
            path, {"INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
                   "VALUES ('R1', '2024/03/01', 'T1', '7'), ('R2', '2024/03/01', 'T2', '7')"}));
        session = std::make_unique<DbSession>();
        // The session's error text is streamed only on failure, so the driver's own message shows
        // in the log.
        ASSERT_TRUE(session->ConnectOdbc(sqliteOdbcString(path)))
            << session->lastError().toStdString();
        // kept() dereferences engine, so a connection without one stops the test here instead of
        // crashing it later.
        ASSERT_TRUE(session->Connection().engine);
        // rs shares the session's connection, so what rs prepares is what kept() counts.
        rs.SetConnection(session->Connection());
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
        // Reads through a sqlite3 connection of its own, so rows are seen as they are on disk, not
        // through the ODBC statements under test.
        QStringList rows;
        sqlite3* other = nullptr;
        sqlite3_open(path.toUtf8().constData(), &other);
        sqlite3_stmt* stmt = nullptr;
        // Ordered by rowid, so the list follows insertion order and can be compared with a list
        // built by appending.
        sqlite3_prepare_v2(other,
                           "SELECT ROLL_NUM || '|' || TRUCK_NO FROM MK_CHK_ROLLNUM ORDER BY rowid",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      sqlite3_column_bytes(stmt, 0));
        // The statement is finalized before the close, because sqlite3_close refuses to close a
        // connection that still has unfinalized statements.
        sqlite3_finalize(stmt);
        sqlite3_close(other);
        return rows;
    }

    // The number of statements the session's engine holds at the moment; tests compare it with how
    // many shapes they ran.
    int kept() const { return session->Connection().engine->kept(); }

    // Members are destroyed in reverse order: rs first, then session, and the temporary directory
    // last, after the connection to its file is gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<DbSession> session;
    DbRecordset rs;
};

TEST_F(OdbcStatements, ValuesAreStoredAndFoundAsThemselvesHoweverLong)
{
    QStringList values = valuesThatLookLikeSql();
    // Longer than a read of the driver's text takes at once, with Hangul
    // across the boundaries of the parts.
    values << QString(300, u'가') << QStringLiteral("x").repeated(255) + QStringLiteral("트럭")
           << QStringLiteral("A").repeated(5000);
    // The expected list starts from the two fixture rows, and each inserted row is appended to it
    // as "roll|value".
    QStringList expected = checkRows();
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].left(40).toStdString());
        // Roll numbers V0, V1, … are distinct, so no insert collides with an earlier row's roll
        // number.
        const QString roll = QStringLiteral("V%1").arg(i);
        ASSERT_TRUE(rs.ExecuteSql(checkRow(roll, values[i]))) << rs.lastError().toStdString();
        // The value is read back through the same recordset, so it goes both in and out through
        // bound values.
        EXPECT_EQ(truckOf(roll), values[i]);
        expected << roll + u'|' + values[i];
    }
    EXPECT_EQ(checkRows(), expected) << "every value went in as itself, and nothing else changed";
    // Only two shapes ran, the checkRow insert and the truckQuery select, and each pass reuses
    // both, so the count stays at 2 however many values there are.
    EXPECT_EQ(kept(), 2) << "one statement per shape, prepared once";
}

TEST_F(OdbcStatements, StatementsThatCannotRunAsGivenFailWholeAndWriteNothing)
{
    // A string of exactly one U+0000 character.
    const QString nul(QChar(0));
    const QString insert =
        QStringLiteral("INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, TRUCK_NO) VALUES ");
    // Each named case must be refused as a whole. "a value short" gives three fixed texts but only
    // one value, and "a parameter of the fixed text" has a literal '?' in a fixed part.
    const struct {
        const char* what;
        Statement statement;
    } cases[] = {
        {"a NUL in a value", checkRow(QStringLiteral("N1"), QStringLiteral("T") + nul)},
        {"a NUL in the text",
         Statement(QStringLiteral("SET NOCOUNT ON\r\nDELETE FROM MK_CHK_ROLLNUM") + nul +
                   QStringLiteral(" WHERE 1 = 0"))},
        {"a value short",
         Statement(StatementShape{insert + u'(', QStringLiteral(", "), QStringLiteral(")")},
                   {QStringLiteral("X1")})},
        {"a parameter of the fixed text",
         Statement(StatementShape{insert + u'(', QStringLiteral(", ?)")}, {QStringLiteral("X4")})},
        {"a column that is not there", Statement(QStringLiteral("SELECT NO_SUCH_COLUMN FROM "
                                                                "MK_CHK_ROLLNUM"))},
    };
    // This is a snapshot taken through the separate connection, compared after all the cases to
    // show that none of them wrote a row.
    const QStringList before = checkRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // OpenQuery is used for writes too. Each case must fail, leave an error text and leave the
        // recordset at EOF.
        EXPECT_FALSE(rs.OpenQuery(c.statement));
        EXPECT_FALSE(rs.lastError().isEmpty());
        EXPECT_TRUE(rs.IsEOF());
    }
    EXPECT_EQ(checkRows(), before);
    EXPECT_EQ(kept(), 0) << "nothing of them is kept";
    // The checkRow shape also failed above, in the NUL-value case. It runs here with a plain
    // value, so the failure belonged to that call, not to the shape.
    EXPECT_TRUE(rs.ExecuteSql(checkRow(QStringLiteral("N2"), QStringLiteral("T"))))
        << "the shape still runs with other values";
}

TEST_F(OdbcStatements, AShapeRunAgainAnswersWithItsOwnValues)
{
    EXPECT_EQ(truckOf("R1"), "T1");
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(truckOf("R3"), "<none>");
    // Another station records R3; the kept statement sees it.
    sqlite3* other = nullptr;
    // A second sqlite3 connection writes straight to the file, standing in for another station.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE) "
                           "VALUES ('R3', '2024/03/01', 'T3', '8')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // The same shape run again finds the new row, so it does not answer from an earlier result.
    EXPECT_EQ(truckOf("R3"), "T3");
    // Four runs of truckQuery with different rolls share one kept statement.
    EXPECT_EQ(kept(), 1);
}

TEST_F(OdbcStatements, AFailedStatementIsNotKeptAndTheTransactionAroundItStillWorks)
{
    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R5", "T5")));
    EXPECT_EQ(kept(), 1);
    // The second insert of R5 breaks the unique roll number; its statement is dropped, so the
    // count goes from 1 to 0.
    EXPECT_FALSE(rs.ExecuteSql(checkRow("R5", "T5"))) << "the roll number is unique";
    EXPECT_EQ(kept(), 0) << "the failed shape's statement is gone";
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R6", "T5")))
        << "the shape is prepared anew after a failure";
    // The rollback removes both R5 and R6, which shows the statements ran inside the transaction
    // rather than committing on their own.
    rs.RollbackTrans();
    EXPECT_EQ(truckOf("R5"), "<none>") << "the statements ran inside the transaction";
    EXPECT_EQ(truckOf("R6"), "<none>");

    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(rs.ExecuteSql(checkRow("R7", "T5")));
    // After the commit, R7 is seen both by the session and by the file's separate reader.
    EXPECT_TRUE(rs.CommitTrans());
    EXPECT_EQ(truckOf("R7"), "T5");
    EXPECT_TRUE(checkRows().contains(QStringLiteral("R7|T5")));
}

TEST_F(OdbcStatements, TheCacheKeepsAFewShapesAndTheSessionStillClosesItsConnection)
{
    // Each %1 gives a different text, so the loop runs 100 distinct shapes.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(rs.OpenQuery(
            QStringLiteral("SELECT %1, TRUCK_NO FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1'")
                .arg(i)));
        // The row must carry this pass's number, not one from an earlier shape.
        ASSERT_EQ(rs.FieldValue(0), QString::number(i));
    }
    // After 100 distinct shapes only 32 statements are held, so older ones have been let go.
    EXPECT_EQ(kept(), 32);
    // One more new shape leaves the count at 32: one comes in and one goes out.
    EXPECT_EQ(truckOf("R2"), "T2");
    EXPECT_EQ(kept(), 32);
    ASSERT_GT(openCopiesOf(path), 0);
    // Destroying the session must free its statements and close its connection, even though rs is
    // still alive and bound to that connection.
    session.reset();
    EXPECT_EQ(openCopiesOf(path), 0);
}

TEST(OdbcOpenedElsewhere, RunsStatementsWithoutKeepingAnyAndStillCloses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    const QString name = QStringLiteral("odbc-opened-elsewhere");
    {
        // The connection is opened through Qt's QODBC driver by the test itself, not through
        // DbSession.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(sqliteOdbcString(path));
        ASSERT_TRUE(db.open());
        {
            DbRecordset rs;
            rs.SetConnection(db);
            // The quote and the "--" must be stored as value text; reading them back intact shows
            // they were never part of the SQL.
            ASSERT_TRUE(rs.ExecuteSql(checkRow("R'1", "T' --"))) << rs.lastError().toStdString();
            // A second recordset on the same connection reads what the first one wrote.
            DbRecordset second;
            second.SetConnection(db);
            ASSERT_TRUE(second.OpenQuery(truckQuery("R'1")));
            EXPECT_EQ(second.FieldValue(0), "T' --");
        }
        // The recordsets are gone by now, so once db closes no copy of the file may remain open.
        db.close();
        EXPECT_EQ(openCopiesOf(path), 0);
    }
    // This runs after the QSqlDatabase object leaves its scope, because Qt warns when it removes a
    // connection that a live object still uses.
    QSqlDatabase::removeDatabase(name);
}

} // namespace
