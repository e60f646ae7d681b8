#include "DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/OdbcDriver.h"
#include "db/ServerDate.h"
#include "tests/support/LoopbackListener.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The statement of the embedded test's value kinds, read through both paths.
const char* const ValueKindsQuery =
    "SELECT A.ROLL_NUM, A.LOT_NO, A.WEIGHT, A.BAD_KG, (A.WEIGHT - A.BAD_KG) + A.ADD_KG AS "
    "REAL_KG,\r\n"
    "       A.CHK_STATUS, ISNULL(A.NOTE, '') AS NOTE, ISNULL(E.LL_F, 0.00), C.INS_DATE\r\n"
    "FROM MK_DAYMAKE A LEFT OUTER JOIN MK_WS_PATTERN E ON 1 = 0\r\n"
    "     LEFT OUTER JOIN MK_CHK_ROLLNUM C ON C.ROLL_NUM = A.ROLL_NUM\r\n"
    "ORDER BY A.ROLL_NUM";

std::vector<std::vector<std::string>> allRows(DbRecordset& rs, const char* sql, int columns)
{
    std::vector<std::vector<std::string>> rows;
    if (const Result<> opened = rs.OpenQuery(sql); !opened)
        return {{"failed: " + opened.error().toStdString()}};
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c)
            row.push_back(rs.FieldValue(c).toStdString());
        rows.push_back(row);
    }
    return rows;
}

class OdbcThroughSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("plant.db");
        ASSERT_TRUE(makePlantFile(path, valueKindRows()));
        ASSERT_TRUE(succeeded(session.ConnectOdbc(sqliteOdbcString(path))));
        EXPECT_FALSE(session.isEmbedded());
        rs.SetConnection(session.Connection());
    }

    QTemporaryDir dir;
    QString path;
    DbSession session;
    DbRecordset rs;
};

TEST_F(OdbcThroughSqlite, GivesTheSameTextsAsTheEmbeddedEngine)
{
    DbSession embedded;
    DbRecordset direct;
    ASSERT_TRUE(openEmbedded(embedded, direct, path));

    const auto viaOdbc = allRows(rs, ValueKindsQuery, 9);
    EXPECT_EQ(viaOdbc, allRows(direct, ValueKindsQuery, 9));
    ASSERT_EQ(viaOdbc.size(), 2u);
    EXPECT_EQ(viaOdbc[0][8], "2024-03-01 06:00:05");
    EXPECT_EQ(viaOdbc[1][8], "");
}

TEST_F(OdbcThroughSqlite, RunsTheStationsStatementsWithTheDialectExtension)
{
    // A LoadExt= that did not load only warns; the probe shows it did.
    const QString now = GetServerDateTime(session);
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(now).hasMatch())
        << now.toStdString();

    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(
        rs.ExecuteSql("SET NOCOUNT ON                  \r\n"
                      "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                      "CHULHA_CHK, INS_DATE) \r\n"
                      "VALUES ('R2', '2024/03/01', '7', '123', 'N', GETDATE()) ")));
    EXPECT_TRUE(rs.CommitTrans());
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R2  ' "));
    EXPECT_EQ(rs.FieldValue(0), "1");

    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(
        rs.ExecuteSql("SET NOCOUNT ON\r\nDELETE from MK_CHK_ROLLNUM WHERE TRUCK_NO = '7' "));
    rs.RollbackTrans();
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"));
    EXPECT_EQ(rs.FieldValue(0), "2");
}

// A commit the server refuses on a live link (here it meets a reader's lock;
// on SQL Server a deadlock victim ends the same way) is rolled back and
// returns false, as on the embedded engine; nothing is written.
TEST(OdbcCommit, AFailedCommitOnALiveLinkIsRolledBackAndReturnsFalse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    DbSession session;
    // A short wait for the lock (the SQLite3 driver's Timeout, in milliseconds).
    ASSERT_TRUE(succeeded(session.ConnectOdbc(sqliteOdbcString(path) + "Timeout=50;")));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM MK_CHK_ROLLNUM", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);

    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(rs.ExecuteSql(checkRow("R1", "7"))));
    bool committed = true;
    EXPECT_NO_THROW(committed = rs.CommitTrans().ok());
    EXPECT_FALSE(committed);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"));
    EXPECT_EQ(rs.FieldValue(0), "0");
    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(rs.ExecuteSql(checkRow("R1", "7")));
    EXPECT_TRUE(rs.CommitTrans());
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"));
    EXPECT_EQ(rs.FieldValue(0), "1");
}

// The log line of a station that cannot connect says why in the driver
// manager's or the driver's words, and the session stays unopened.
TEST(OdbcConnect, AConnectionThatCannotBeMadeSaysWhyInTheDriversWords)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString connection;
        const char* says;
    } cases[] = {
        {"a driver that is not installed", "DRIVER={No Such Driver};Database=plant.db",
         "Can't open lib 'No Such Driver'"},
        {"a file in a folder that is not there", sqliteOdbcString(dir.filePath("none/plant.db")),
         "connect failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbSession session;
        const Result<> connected = session.ConnectOdbc(c.connection);
        ASSERT_FALSE(connected);
        EXPECT_TRUE(connected.error().contains(QLatin1String(c.says)))
            << connected.error().toStdString();
        EXPECT_TRUE(connected.error().endsWith("Unable to connect"))
            << connected.error().toStdString();
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        EXPECT_FALSE(rs.OpenQuery(" SELECT GETDATE() "));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
}

TEST(FreeTdsPath, ServerTextPicksThePort)
{
    // The driver is the FreeTDS driver as odbcinst.ini names it.
    const QString driver = QStringLiteral("DRIVER=") + installedFreeTdsDriver() + u';';
    EXPECT_EQ(DbSession::freeTdsConnectionString("db1", "PLANT", "sa", "pw"),
              driver + "SERVER=db1;PORT=14580;DATABASE=PLANT;UID=sa;PWD=pw;ClientCharset=UTF-8;TDS_"
                       "Version=7.4;Encryption=require");
    EXPECT_EQ(DbSession::freeTdsConnectionString("10.0.0.5, 1433", "PLANT", "sa", "p;w}"),
              driver + "SERVER=10.0.0.5;PORT=1433;DATABASE=PLANT;UID=sa;PWD={p;w}}};ClientCharset="
                       "UTF-8;TDS_Version=7.4;Encryption=require");
}

TEST(FreeTdsPath, AServerThatRefusesGivesFalse)
{
    LoopbackListener probe;
    const quint16 port = probe.port();
    ASSERT_NE(port, 0);
    probe.close();
    DbSession session;
    session.setTimeouts(2, 2);
    // Through FreeTDS itself: a session that must be encrypted whole looks at
    // the server first, and would not reach the driver.
    ServerSecurity requested;
    requested.encryption = ServerSecurity::Encryption::Request;
    session.setSecurity(requested);
    session.setServerName(QStringLiteral("127.0.0.1,%1").arg(port));
    session.setDatabaseName("PLANT");
    session.setUserID("station");
    session.setPassword("secret");
    const Result<> connected = session.Connect();
    EXPECT_FALSE(connected);
    EXPECT_TRUE(connected.error().contains("Adaptive Server is unavailable or does not exist"))
        << connected.error().toStdString();
    EXPECT_FALSE(session.isEmbedded());
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    EXPECT_FALSE(rs.OpenQuery(" SELECT GETDATE() "));
}

TEST(FreeTdsPath, AServerThatNeverAnswersGivesUpAtTheLoginTimeout)
{
    // The kernel completes the handshake for a listening socket; nothing ever
    // reads or answers the login.
    LoopbackListener silent;
    ASSERT_NE(silent.port(), 0);
    // FreeTDS's own wait, and the look at the server's offer that a session
    // to be encrypted whole takes first: each bounded.
    for (const auto encryption :
         {ServerSecurity::Encryption::Request, ServerSecurity::Encryption::Require}) {
        DbSession session;
        session.setTimeouts(1, 1);
        ServerSecurity security;
        security.encryption = encryption;
        session.setSecurity(security);
        session.setServerName(QStringLiteral("127.0.0.1,%1").arg(silent.port()));
        session.setDatabaseName("PLANT");
        session.setUserID("station");
        session.setPassword("secret");
        EXPECT_FALSE(session.Connect());
    }
}

} // namespace
