// The test server of tests/tds through the real FreeTDS ODBC driver, with
// the station's own DbSession and DbRecordset: what the station's road to
// the plant's SQL Server meets on the wire.
#include "tests/support/TdsServer.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/ResultAssert.h"
#include "tests/support/ToolRun.h"

#include "base/StationError.h"
#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/FreeTdsConfHeld.h"
#include "db/OdbcConnection.h"
#include "db/OdbcDriver.h"
#include "rules/RollStatements.h"
#include "rules/RollValues.h"
#include "rules/RosterText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace
{

const QString Password = QStringLiteral("Kn1t-Pw");

// A demo plant served by the test server.
class TdsRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const ToolRun made = runTool("rollcheck-demo-db", {plantPath(), "--rolls", "20"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        TdsServer::Options options;
        options.password = Password;
        server = std::make_unique<TdsServer>(plantPath(), options);
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
    }

    QString plantPath() const { return dir.filePath("plant.db"); }

    // A session to the server as the station opens one.
    Result<> connect(DbSession& session, int loginSeconds = 10, int querySeconds = 30)
    {
        server->configure(session);
        session.setTimeouts(loginSeconds, querySeconds);
        return session.Connect();
    }

    // The embedded engine on the same plant file.
    void openEmbedded(DbSession& session, DbRecordset& rs)
    {
        session.setServerName(QStringLiteral("sqlite"));
        session.setDatabaseName(plantPath());
        ASSERT_TRUE(succeeded(session.Connect()));
        rs.SetConnection(session.Connection());
    }

    // Rows of a query on the plant file itself, columns joined by '|'.
    QStringList fileRows(const char* sql)
    {
        QStringList rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_open_v2(plantPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    row.append(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
                rows.append(row.join(u'|'));
            }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    QTemporaryDir dir;
    std::unique_ptr<TdsServer> server;
};

std::vector<QStringList> rowsOf(DbRecordset& rs, int columns)
{
    std::vector<QStringList> rows;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(rs.FieldValue(c));
        rows.push_back(row);
    }
    return rows;
}

Statement checkInsert(const QString& roll)
{
    return RollStatements::checkInsertStatement(roll, QStringLiteral("2024/03/05"),
                                                QStringLiteral("3"), QStringLiteral("52002"));
}

// The number, SQLSTATE and text the driver gives for a statement, through
// ODBC itself: what the station could tell errors apart by.
struct Diagnostic {
    int native = 0;
    QString state;
    QString text;
};

Diagnostic firstDiagnostic(const DbSession& session, const char* sql)
{
    Diagnostic d;
    SQLHDBC hdbc = session.Connection().odbc->handle();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!hdbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt)))
        return d;
    if (!SQL_SUCCEEDED(
            SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024];
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text,
                                        &length)))
            d = {int(native), QString::fromLatin1(reinterpret_cast<char*>(state)),
                 QString::fromUtf8(reinterpret_cast<char*>(text), length)};
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return d;
}

TEST_F(TdsRoad, ALoginTheServerDoesNotAcceptFailsAsSqlServerRefusesIt)
{
    const struct {
        const char* name;
        QString login;
        QString password;
        QString database;
        QStringList says; // empty: logged in
    } cases[] = {
        {"the station's login", "station", Password, "TALVIX", {}},
        {"the login in another case", "STATION", Password, "talvix", {}},
        {"a wrong password", "station", "kn1t-pw", "TALVIX", {"Login failed for user 'station'."}},
        {"an unknown login", "visitor", Password, "TALVIX", {"Login failed for user 'visitor'."}},
        {"a database the server does not hold",
         "station",
         Password,
         "PLANT2",
         {"Cannot open database \"PLANT2\" requested by the login. The login failed.",
          "Login failed for user 'station'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbSession session;
        server->configure(session);
        session.setUserID(c.login);
        session.setPassword(c.password);
        session.setDatabaseName(c.database);
        const Result<> connected = session.Connect();
        EXPECT_EQ(connected.ok(), c.says.isEmpty()) << connected.error().toStdString();
        for (const QString& text : c.says)
            EXPECT_TRUE(connected.error().contains(text)) << connected.error().toStdString();
        EXPECT_FALSE(connected.error().contains(c.password));
    }
    const auto logins = server->requests("login", "LOGIN7");
    ASSERT_EQ(logins.size(), std::size(cases));
    EXPECT_EQ(logins[3].text, "LOGIN7 user=visitor database=TALVIX");
}

// Statements run together answer on SQL Server, in one request, as they
// answer one by one on the embedded engine: each its own rows; a statement
// that finds nothing answers for those after it (the embedded engine does
// not run them); and where one fails, how many
// answered before it and why, without the rows of the statement that failed
// or of any after it. SQL Server compiles a request whole: a statement that
// cannot compile refuses the statements before it too, where the embedded
// engine has run them.
TEST_F(TdsRoad, StatementsRunTogetherAnswerAsTheyDoOneByOne)
{
    const Statement broken(QStringLiteral("SELECT NO_SUCH_COLUMN FROM MK_DAYMAKE"));
    const QString roll = QStringLiteral("2403010000001");
    const Statement exists = RollStatements::rollExistenceQuery(roll);
    const Statement detail = RollStatements::rollDetailQuery(roll);
    const Statement missing = RollStatements::rollExistenceQuery(QStringLiteral("2403019999999"));
    const struct {
        const char* name;
        std::vector<Statement> statements;
        qsizetype answeredOnServer;
        qsizetype answeredOnFile;
        std::vector<qsizetype> rowCounts; // of the statements that answered
    } cases[] = {
        {"both_found", {exists, detail}, 2, 2, {1, 1}},
        {"first_finds_nothing", {missing, detail}, 2, 2, {0, 0}},
        // The embedded engine never runs what follows a statement that found nothing.
        {"nothing_then_cannot_compile", {missing, broken}, 0, 2, {0, 0}},
        {"second_cannot_compile", {exists, broken}, 0, 1, {1}},
        {"first_cannot_compile", {broken, detail}, 0, 0, {}},
    };
    DbSession overTds, embedded;
    ASSERT_TRUE(succeeded(connect(overTds)));
    DbRecordset onServer, onFile;
    onServer.SetConnection(overTds.Connection());
    ASSERT_NO_FATAL_FAILURE(openEmbedded(embedded, onFile));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (DbRecordset* rs : {&onServer, &onFile}) {
            const bool sqlServer = rs == &onServer;
            SCOPED_TRACE(sqlServer ? "SQL Server" : "embedded");
            const qsizetype expected = sqlServer ? c.answeredOnServer : c.answeredOnFile;
            const size_t before = server->requests().size();
            const DbRecordset::Answered answered = rs->OpenQueries(c.statements);
            EXPECT_EQ(answered.statements, expected);
            EXPECT_EQ(answered.outcome.ok(), expected == qsizetype(c.statements.size()));
            EXPECT_EQ(answered.outcome.error().isEmpty(), answered.outcome.ok());
            for (qsizetype i = 0; i < qsizetype(c.statements.size()); ++i) {
                rs->ShowResult(i);
                EXPECT_EQ(rs->RecordCount(), i < expected ? c.rowCounts[size_t(i)] : 0) << i;
            }
            if (sqlServer && answered.outcome.ok()) {
                EXPECT_EQ(server->requests().size() - before, 1u) << "one round trip";
            }
        }
    }
    // The rows of each statement are its own: the detail's net weight.
    ASSERT_TRUE(onServer.OpenQueries({exists, detail}).outcome.ok());
    onServer.ShowResult(1);
    ASSERT_TRUE(onFile.OpenQuery(detail));
    EXPECT_EQ(onServer.FieldValue(RollStatements::kDetailNetWeightColumn),
              onFile.FieldValue(RollStatements::kDetailNetWeightColumn));
}

// Writes sent together, with the count that follows them, are all or
// nothing on both engines; on SQL Server they go as one request. A write
// refused after another ran takes the first back with it, and so does a
// count that cannot run; the connection is left with no transaction open.
TEST_F(TdsRoad, WritesTogetherAreAllOrNothing)
{
    const Statement count = RollStatements::checkCountQuery(
        QStringLiteral("2024/03/05"), QStringLiteral("3"), QStringLiteral("52002"));
    const Statement broken(QStringLiteral("SELECT NO_SUCH_COLUMN FROM MK_CHK_ROLLNUM"));
    const struct {
        const char* name;
        std::vector<const char*> rolls; // inserted in this order, after the engine's letter
        bool countRuns;
        FailureKind refused; // None: all written
    } cases[] = {
        {"written", {"000000000001"}, true, FailureKind::None},
        {"a roll recorded already", {"000000000001"}, true, FailureKind::DuplicateKey},
        {"a second write refused takes the first back",
         {"000000000002", "000000000002"},
         true,
         FailureKind::DuplicateKey},
        {"a count that cannot run takes the write back",
         {"000000000003"},
         false,
         FailureKind::Other},
        {"written after the failures", {"000000000004"}, true, FailureKind::None},
    };
    DbSession overTds, embedded;
    ASSERT_TRUE(succeeded(connect(overTds)));
    DbRecordset onServer, onFile;
    onServer.SetConnection(overTds.Connection());
    ASSERT_NO_FATAL_FAILURE(openEmbedded(embedded, onFile));
    const auto checkRows = [&] {
        return fileRows("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE CHK_DATE = '2024/03/05' AND "
                        "TRUCK_NO = '3' AND EMP_CODE = '52002'")
            .value(0)
            .toInt();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (DbRecordset* rs : {&onServer, &onFile}) {
            const bool sqlServer = rs == &onServer;
            SCOPED_TRACE(sqlServer ? "SQL Server" : "embedded");
            std::vector<Statement> writes;
            for (const char* roll : c.rolls)
                writes.push_back(checkInsert((sqlServer ? u'S' : u'E') + QLatin1String(roll)));
            const int before = checkRows();
            const size_t requestsBefore = server->requests().size();
            const Result<> written = rs->ExecuteTogether(writes, c.countRuns ? count : broken);
            EXPECT_EQ(written.ok(), c.refused == FailureKind::None)
                << written.error().toStdString();
            EXPECT_EQ(written.kind(), c.refused);
            const int after = checkRows();
            EXPECT_EQ(after, written ? before + int(writes.size()) : before);
            // The count read inside the transaction is the table's after it.
            ASSERT_EQ(rs->RecordCount(), written ? 1 : 0);
            if (written) {
                EXPECT_EQ(rs->FieldValue(0), QString::number(after));
            }
            if (sqlServer) {
                const std::vector<TdsServer::Request> all = server->requests();
                ASSERT_GT(all.size(), requestsBefore);
                const TdsServer::Request& sent = all[requestsBefore];
                EXPECT_TRUE(sent.text.contains(QLatin1String("BEGIN TRANSACTION")) &&
                            sent.text.contains(QLatin1String("COMMIT TRANSACTION")))
                    << sent.text.toStdString();
                // One round trip; a failure adds the rollback of what is left
                // (and the driver lets the failed statement's preparation go).
                QStringList after;
                for (size_t i = requestsBefore + 1; i < all.size(); ++i)
                    if (all[i].procedure != u"sp_unprepare")
                        after.append(all[i].text);
                EXPECT_EQ(after, written ? QStringList()
                                         : QStringList{"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"});
            }
        }
    }
    ASSERT_TRUE(succeeded(onServer.OpenQuery(QStringLiteral("SELECT @@TRANCOUNT"))));
    EXPECT_EQ(onServer.FieldValue(0), QStringLiteral("0"));
}

TEST_F(TdsRoad, TheServerClockReadsAsTheStationReadsIt)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_TRUE(succeeded(rs.OpenQuery(QStringLiteral(" SELECT GETDATE() "))));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(rs.FieldValue(0))
                    .hasMatch())
        << rs.FieldValue(0).toStdString();
    const auto sent = server->requests("rpc", "GETDATE()");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, " SELECT GETDATE() ");
}

TEST_F(TdsRoad, RollLookupsReadTheEmbeddedRowsThroughVarcharParameters)
{
    DbSession session, embedded;
    DbRecordset rs, local;
    ASSERT_TRUE(succeeded(connect(session)));
    rs.SetConnection(session.Connection());
    ASSERT_NO_FATAL_FAILURE(openEmbedded(embedded, local));

    QStringList rolls;
    for (int n = 1; n <= 21; ++n)
        rolls.append(QStringLiteral("24030100000%1").arg(n, 2, 10, QLatin1Char('0')));
    rolls << "1000000000001"
          << "1000000000020"
          << "9999999999999"
          << "2403010000001 ";
    // The detail query's weights and loop lengths: numeric on SQL Server,
    // so "25.00" there and "25" on the embedded engine; equal as numbers.
    const QList<int> numbers = {5, 6, 7, 14, 16, 17, 18};
    for (const QString& roll : rolls) {
        SCOPED_TRACE(roll.toStdString());
        for (const auto& [statement, columns] :
             {std::pair{RollStatements::rollExistenceQuery(roll), 1},
              std::pair{RollStatements::rollDetailQuery(roll), 19}}) {
            ASSERT_TRUE(succeeded(rs.OpenQuery(statement)));
            ASSERT_TRUE(succeeded(local.OpenQuery(statement)));
            const auto wire = rowsOf(rs, columns), direct = rowsOf(local, columns);
            ASSERT_EQ(wire.size(), direct.size());
            for (size_t r = 0; r < wire.size(); ++r)
                for (int c = 0; c < columns; ++c) {
                    if (columns == 19 && numbers.contains(c))
                        EXPECT_EQ(RollValues::generalNumberText(wire[r][c]),
                                  RollValues::generalNumberText(direct[r][c]))
                            << "column " << c;
                    else
                        EXPECT_EQ(wire[r][c], direct[r][c]) << "column " << c;
                }
        }
    }

    // SQL Server's numeric(9,2) and numeric(5,2) come as "25.00" and read as
    // the embedded engine reads them, without the scale's trailing zeros; the
    // customer's Korean name comes from code page 949.
    ASSERT_TRUE(rs.OpenQuery(RollStatements::rollDetailQuery("2403010000005")));
    EXPECT_EQ(rs.FieldValue(0), QStringLiteral("한세 베트남"));
    EXPECT_EQ(rs.FieldValue(5), "25");
    EXPECT_EQ(rs.FieldValue(6), "0.3");
    EXPECT_EQ(rs.FieldValue(7), "25.2");
    EXPECT_EQ(rs.FieldValue(16), "12.5");

    // Every roll number went as a varchar parameter, never in the text.
    const auto lookups = server->requests("rpc", "WHERE A.ROLL_NUM = @P1");
    ASSERT_FALSE(lookups.empty());
    QStringList sent;
    for (const auto& r : lookups) {
        EXPECT_EQ(r.declaration, "@P1 VARCHAR(8000)");
        if (const TdsServer::Param* p = r.param("@P1")) {
            EXPECT_EQ(p->type, "varchar");
            sent.append(p->text());
        }
        for (const QString& roll : rolls)
            EXPECT_FALSE(r.text.contains(roll.trimmed()));
    }
    for (const QString& roll : rolls)
        EXPECT_TRUE(sent.contains(roll) || sent.contains(roll.trimmed())) << roll.toStdString();
}

TEST_F(TdsRoad, WorkerNamesArriveIntactInKoreanAndVietnamese)
{
    DbSession session, embedded;
    DbRecordset rs, local;
    ASSERT_TRUE(succeeded(connect(session)));
    rs.SetConnection(session.Connection());
    ASSERT_NO_FATAL_FAILURE(openEmbedded(embedded, local));
    QStringList names;
    for (const char* team : {"2052", "2054", "2056", "2058", "2060"}) {
        SCOPED_TRACE(team);
        ASSERT_TRUE(succeeded(rs.OpenQuery(rosterStatement(team))));
        ASSERT_TRUE(local.OpenQuery(rosterStatement(team)));
        const auto wire = rowsOf(rs, 3);
        EXPECT_EQ(wire, rowsOf(local, 3));
        for (const QStringList& row : wire)
            names.append(row[2]);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("  Trần Thị Hoa  ")));
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"))).size() >
                10);
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("[ễạảắđĐươ]"))).size() > 10);
}

// The name, ODBC type, size and decimals of a statement's first column as
// FreeTDS describes it.
struct Described {
    QString name;
    int type = 0;
    int size = 0;
    int decimals = 0;
    bool operator==(const Described&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Described& d)
{
    return out << "'" << d.name.toStdString() << "' type " << d.type << " (" << d.size << ", "
               << d.decimals << ")";
}

Described describeFirstColumn(const DbSession& session, const QString& sql)
{
    Described d;
    SQLHDBC hdbc = session.Connection().odbc->handle();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!hdbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt)))
        return d;
    QByteArray text = sql.toUtf8();
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLDescribeCol(stmt, 1, name, sizeof name, &nameLength, &type, &size,
                                     &decimals, &nullable)))
        d = {QString::fromUtf8(reinterpret_cast<char*>(name), nameLength), type, int(size),
             decimals};
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return d;
}

TEST_F(TdsRoad, ResultsCarrySqlServersColumnTypes)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    // The station's environment is ODBC 2: datetime is SQL_TIMESTAMP (11).
    const struct {
        const char* sql;
        Described type;
    } cases[] = {
        {"SELECT GETDATE()", {"", SQL_TIMESTAMP, 23, 3}},
        {"SELECT INS_DATE FROM MK_CHK_ROLLNUM", {"INS_DATE", SQL_TIMESTAMP, 23, 3}},
        {"SELECT COUNT(*) FROM MK_CHK_ROLLNUM", {"", SQL_INTEGER, 10, 0}},
        {"SELECT A.ORD_SERL FROM MK_DAYMAKE A", {"ORD_SERL", SQL_INTEGER, 10, 0}},
        {"SELECT A.ROLL_NUM FROM MK_DAYMAKE A", {"ROLL_NUM", SQL_VARCHAR, 20, 0}},
        {"SELECT T.SNAME FROM TSL15 T", {"SNAME", SQL_VARCHAR, 100, 0}},
        {"SELECT EMP_KNAME FROM TCFUSER", {"EMP_KNAME", SQL_WVARCHAR, 50, 0}},
        {"SELECT WEIGHT FROM MK_DAYMAKE", {"WEIGHT", SQL_NUMERIC, 9, 2}},
        {"SELECT (A.WEIGHT - A.BAD_KG) + A.ADD_KG AS REAL_KG FROM MK_DAYMAKE A",
         {"REAL_KG", SQL_NUMERIC, 11, 2}},
        {"SELECT ISNULL(E.LL_F, 0.00) FROM MK_WS_PATTERN E", {"", SQL_NUMERIC, 5, 2}},
        {"SELECT ISNULL(A.NOTE, '') AS NOTE FROM MK_DAYMAKE A", {"NOTE", SQL_VARCHAR, 200, 0}},
        {"SELECT SUM(A.WEIGHT) FROM MK_DAYMAKE A", {"", SQL_NUMERIC, 38, 2}},
        {"SELECT DATEPART(HOUR, K.INS_DATE) FROM MK_CHK_ROLLNUM K", {"", SQL_INTEGER, 10, 0}},
        {"SELECT 'N', 1", {"", SQL_VARCHAR, 1, 0}},
        {"SELECT I.name FROM sys.indexes I", {"name", SQL_WVARCHAR, 128, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(describeFirstColumn(session, c.sql), c.type);
    }
}

TEST_F(TdsRoad, APreparedStatementIsDescribedBeforeItRuns)
{
    // SQLNumResultCols before SQLExecute makes FreeTDS ask sp_prepare for
    // the result's columns.
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    SQLHDBC hdbc = session.Connection().odbc->handle();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt)));
    QByteArray sql =
        RollStatements::rollDetailQuery("2403010000001").shape().fixedTexts().join(u'?').toUtf8();
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQLINTEGER(sql.size()))));
    SQLSMALLINT columns = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)));
    EXPECT_EQ(columns, 19);
    SQLCHAR name[64] = {};
    SQLSMALLINT length = 0, type = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLDescribeCol(stmt, 8, name, sizeof name, &length, &type, &size, &decimals, &nullable)));
    EXPECT_STREQ(reinterpret_cast<char*>(name), "REAL_KG");
    EXPECT_EQ(type, SQL_NUMERIC);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(server->requests("rpc", "REAL_KG").front().procedure, "sp_prepare");
}

TEST_F(TdsRoad, ACommittedInsertLandsAndARolledBackOneDoesNot)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());

    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(rs.ExecuteSql(checkInsert("2403010000001"))));
    EXPECT_TRUE(succeeded(rs.CommitTrans()));
    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(rs.ExecuteSql(checkInsert("2403010000002"))));
    rs.RollbackTrans();

    EXPECT_EQ(fileRows("SELECT ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK FROM "
                       "MK_CHK_ROLLNUM WHERE ROLL_NUM LIKE '240301000000_' ORDER BY 1"),
              QStringList{"2403010000001|2024/03/05|3|52002|N"});

    // What went over the wire: the transactions as T-SQL batches on a
    // connection that stays in autocommit mode (one round trip each, none
    // of the driver's own), the insert's four values as varchar parameters.
    QStringList road;
    for (const auto& r : server->requests())
        if (r.kind == u"transaction" || (r.kind == u"batch" && r.text.contains(u"TRANSACTION")))
            road.append(r.kind + u' ' + r.text);
    EXPECT_EQ(road.join(" / ").toStdString(),
              "batch BEGIN TRANSACTION / batch COMMIT TRANSACTION / batch BEGIN TRANSACTION / "
              "batch IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    const auto inserts = server->requests("rpc", "INSERT INTO MK_CHK_ROLLNUM");
    ASSERT_FALSE(inserts.empty());
    for (const char* name : {"@P1", "@P2", "@P3", "@P4"}) {
        const TdsServer::Param* p = inserts[0].param(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->type, "varchar") << name;
    }
    EXPECT_EQ(inserts[0].param("@P4")->text(), "52002");
}

TEST_F(TdsRoad, StatementsTheServerRefusesFailInSqlServersWords)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const QStringList before = fileRows("SELECT * FROM MK_CHK_ROLLNUM");
    const struct {
        const char* name;
        Statement statement;
        QString says;
    } cases[] = {
        {"a roll recorded before", checkInsert("2403010000021"),
         "Cannot insert duplicate key row in object 'dbo.MK_CHK_ROLLNUM' with unique index "
         "'UX_MK_CHK_ROLLNUM_ROLL_NUM'. The duplicate key value is (2403010000021). (23000, error "
         "2601)"},
        {"a worker's code twice",
         Statement(QStringLiteral("INSERT INTO TCFUSER (EMP_CODE, EMP_KNAME, TEAM_CODE, USE_OX) "
                                  "VALUES ('52001', N'Lê Văn An', '2052', '0')")),
         "Violation of PRIMARY KEY constraint 'PK_TCFUSER'. Cannot insert duplicate key in object "
         "'dbo.TCFUSER'. The duplicate key value is (52001)."},
        // The truck field has no length of its own; the column has.
        {"a truck number longer than its column",
         RollStatements::checkInsertStatement("2403010000001", "2024/03/05",
                                              "TRUCK-2024-03-05-0003", "52002"),
         "String or binary data would be truncated in table 'TALVIX.dbo.MK_CHK_ROLLNUM', column "
         "'TRUCK_NO'. Truncated value: 'TRUCK-2024-03-05-000'."},
        {"no roll number",
         Statement(QStringLiteral("INSERT INTO MK_CHK_ROLLNUM (CHK_DATE) VALUES ('2024/03/05')")),
         "Cannot insert the value NULL into column 'ROLL_NUM', table "
         "'TALVIX.dbo.MK_CHK_ROLLNUM'; column does not allow nulls. INSERT fails."},
        {"a table the plant lacks",
         Statement(QStringLiteral("DELETE FROM MK_CHK_TRUCK WHERE TRUCK_NO = '3'")),
         "Invalid object name 'MK_CHK_TRUCK'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rs.BeginTrans());
        const Result<> executed = rs.ExecuteSql(c.statement);
        EXPECT_FALSE(executed);
        rs.RollbackTrans();
        EXPECT_TRUE(executed.error().contains(c.says)) << executed.error().toStdString();
        // The same connection goes on.
        ASSERT_TRUE(rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000021")));
        EXPECT_EQ(rs.FieldValue(0), "1");
    }
    EXPECT_EQ(fileRows("SELECT * FROM MK_CHK_ROLLNUM"), before);
    EXPECT_EQ(fileRows("SELECT EMP_KNAME FROM TCFUSER WHERE EMP_CODE = '52001'").size(), 1);
}

TEST_F(TdsRoad, TransactSqlTransactionsInBatchesAreHonoured)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const struct {
        const char* name;
        const char* batch;
        bool lands;
    } cases[] = {
        {"begin and roll back",
         "BEGIN TRANSACTION\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('T1')\r\n"
         "IF @@TRANCOUNT > 0 ROLLBACK",
         false},
        {"begin and commit",
         "BEGIN TRAN\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('T2')\r\nCOMMIT TRAN", true},
        {"implicit transactions rolled back",
         "SET IMPLICIT_TRANSACTIONS ON\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('T3')\r\n"
         "ROLLBACK\r\nSET IMPLICIT_TRANSACTIONS OFF",
         false},
        {"autocommit", "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('T4')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstDiagnostic(session, c.batch).text, "");
        ASSERT_TRUE(rs.OpenQuery(QStringLiteral("SELECT @@TRANCOUNT")));
        EXPECT_EQ(rs.FieldValue(0), "0");
    }
    EXPECT_EQ(fileRows("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM WHERE ROLL_NUM LIKE 'T_' ORDER BY 1"),
              (QStringList{"T2", "T4"}));
    EXPECT_EQ(server->requests("batch", "IMPLICIT_TRANSACTIONS").size(), 1u);
}

TEST_F(TdsRoad, ThePlantCheckRunsItsCatalogueQueryOverTheWire)
{
    const ConfigRecord record{
        server->serverText(), QStringLiteral("station"), Password, QStringLiteral("TALVIX"), {}};
    const Result<QByteArray> text = LayOutConfigFile(record);
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    ASSERT_TRUE(WriteConfigFile(dir.filePath(ConfigFileName), text.value()).ok());
    // The station's settings beside it: how to meet a server without a certificate.
    QFile ini(dir.filePath("rollcheck.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(server->iniSettings().toUtf8());
    ini.close();

    const struct {
        const char* name;
        QStringList change;
        QString indexLine;
    } cases[] = {
        {"the demo plant",
         {},
         "ok      unique index on MK_CHK_ROLLNUM.ROLL_NUM: UX_MK_CHK_ROLLNUM_ROLL_NUM ("},
        {"a check table without its unique index",
         {"CREATE TABLE CHK_COPY AS SELECT * FROM MK_CHK_ROLLNUM", "DROP TABLE MK_CHK_ROLLNUM",
          "ALTER TABLE CHK_COPY RENAME TO MK_CHK_ROLLNUM"},
         "FAILED  unique index on MK_CHK_ROLLNUM.ROLL_NUM: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.change.isEmpty()) {
            ASSERT_TRUE(makePlantFile(plantPath(), c.change));
        }
        const QStringList checkRows = fileRows("SELECT * FROM MK_CHK_ROLLNUM ORDER BY ROLL_NUM");
        const ToolRun r = runTool("rollcheck-config", {"check", "--dir", dir.path()});
        EXPECT_EQ(r.exitCode, c.change.isEmpty() ? 0 : 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.indexLine)) << r.out.toStdString();
        EXPECT_EQ(r.out.count("FAILED"), c.change.isEmpty() ? 0 : 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("ok      statement check row insert (rolled back)"))
            << r.out.toStdString();
        EXPECT_FALSE((r.out + r.err).contains(Password));
        EXPECT_EQ(fileRows("SELECT * FROM MK_CHK_ROLLNUM ORDER BY ROLL_NUM"), checkRows);
    }
    EXPECT_FALSE(server->requests("rpc", "FROM sys.indexes I").empty());
}

TEST_F(TdsRoad, ALinkCutMidRoadRaisesLinkLost)
{
    const struct {
        const char* fault;
    } cases[] = {{"drop-before"}, {"drop-mid"}, {"drop-after"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        DbSession session;
        ASSERT_TRUE(succeeded(connect(session)));
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        ASSERT_TRUE(rs.OpenQuery(RollStatements::rollExistenceQuery("2403010000001")));
        ASSERT_EQ(server->command(QStringLiteral("%1 MK_CHK_ROLLNUM").arg(c.fault)), "ok");
        try {
            (void)rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000001"));
            ADD_FAILURE() << "no StationError";
        } catch (const StationError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::ConnectionLost);
        }
    }
}

TEST_F(TdsRoad, ACommitWhoseAnswerIsLostMayHaveLanded)
{
    const struct {
        const char* fault;
        bool landed;
    } cases[] = {
        {"drop-before COMMIT TRANSACTION", false}, // the server rolls back what it never committed
        {"drop-after COMMIT TRANSACTION", true},   // committed, the answer lost
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QString roll = QStringLiteral("24030100000%1").arg(++n, 2, 10, QLatin1Char('0'));
        DbSession session;
        ASSERT_TRUE(succeeded(connect(session)));
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        ASSERT_TRUE(rs.BeginTrans());
        ASSERT_TRUE(succeeded(rs.ExecuteSql(checkInsert(roll))));
        ASSERT_EQ(server->command(c.fault), "ok");
        EXPECT_THROW((void)rs.CommitTrans(), StationError);
        const QString sql =
            QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'").arg(roll);
        EXPECT_EQ(fileRows(sql.toUtf8().constData()).size(), c.landed ? 1 : 0);
    }
}

TEST_F(TdsRoad, ALoginThatStallsEndsWithinTheLoginTimeout)
{
    ASSERT_EQ(server->command("stall 60000 LOGIN7"), "ok");
    DbSession session;
    QElapsedTimer timer;
    timer.start();
    const Result<> connected = connect(session, 2, 30);
    EXPECT_FALSE(connected);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(connected.error().contains("Timeout expired")) << connected.error().toStdString();
}

// FreeTDS bounds a statement by its own SQL_ATTR_QUERY_TIMEOUT only, which
// the session sets on every statement from its statement timeout (a
// connection's SQL_ATTR_CONNECTION_TIMEOUT bounds no statement).
TEST_F(TdsRoad, AQueryTimeoutCancelsAStalledStatementAndTheLinkGoesOn)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session, 10, 2)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_EQ(server->command("stall 60000 GETDATE"), "ok");
    QElapsedTimer timer;
    timer.start();
    const Result<> opened = rs.OpenQuery(QStringLiteral(" SELECT GETDATE() "));
    EXPECT_FALSE(opened);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(opened.error().contains("Timeout expired (S1T00)")) << opened.error().toStdString();
    // FreeTDS cancelled it with an attention; the server answered it while
    // it stalled, so the connection answers the next statement.
    EXPECT_EQ(server->requests("attention", "").size(), 1u);
    ASSERT_TRUE(succeeded(rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000021"))));
    EXPECT_EQ(rs.FieldValue(0), "1");
}

TEST_F(TdsRoad, ServerErrorsReachTheDriverWithTheirNumbers)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    // SQLSTATEs as FreeTDS gives them to the station's ODBC 2 environment: a
    // duplicate key and a deadlock differ by the number only.
    const struct {
        int number;
        const char* state;
        const char* text;
    } cases[] = {
        {2627, "23000",
         "Violation of UNIQUE KEY constraint 'UX_MK_CHK_ROLLNUM_ROLL_NUM'. Cannot insert duplicate "
         "key in object 'dbo.MK_CHK_ROLLNUM'."},
        {2601, "23000", "Cannot insert duplicate key row in object 'dbo.MK_CHK_ROLLNUM'"},
        {1205, "37000",
         "Transaction (Process ID 51) was deadlocked on lock resources with another process and "
         "has been chosen as the deadlock victim. Rerun the transaction."},
        {1222, "37000", "Lock request time out period exceeded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_EQ(
            server->command(QStringLiteral("error %1 INSERT INTO MK_CHK_ROLLNUM").arg(c.number)),
            "ok");
        const Diagnostic d =
            firstDiagnostic(session, "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('R1')");
        EXPECT_EQ(d.native, c.number);
        EXPECT_EQ(d.state, c.state);
        EXPECT_TRUE(d.text.contains(c.text)) << d.text.toStdString();
    }
    EXPECT_TRUE(fileRows("SELECT 1 FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1'").isEmpty());
}

TEST_F(TdsRoad, ADeadlockVictimsTransactionIsRolledBackByTheServer)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(rs.ExecuteSql(checkInsert("2403010000001"))));
    ASSERT_EQ(server->command("error 1205 INSERT INTO MK_CHK_ROLLNUM"), "ok");
    const Result<> executed = rs.ExecuteSql(checkInsert("2403010000002"));
    EXPECT_FALSE(executed);
    EXPECT_TRUE(executed.error().contains("deadlock victim")) << executed.error().toStdString();
    // Gone before the station rolls back: the server did.
    EXPECT_TRUE(
        fileRows("SELECT 1 FROM MK_CHK_ROLLNUM WHERE ROLL_NUM LIKE '240301000000_'").isEmpty());
    rs.RollbackTrans();
}

// After a deadlock the server has rolled the transaction back itself. With
// the driver's own transactions (autocommit off) the station's rollback was
// refused (3903), Qt left autocommit off, the next roll's insert ran outside
// any transaction and its commit ended the station (3902). T-SQL's own
// transactions leave nothing behind: the next roll has its BEGIN.
TEST_F(TdsRoad, AfterADeadlockTheNextRollIsRecordedInItsOwnTransaction)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_EQ(server->command("error 1205 INSERT INTO MK_CHK_ROLLNUM"), "ok");
    EXPECT_FALSE(rs.ExecuteSql(checkInsert("2403010000001")));
    rs.RollbackTrans();

    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(succeeded(rs.ExecuteSql(checkInsert("2403010000002"))));
    EXPECT_TRUE(succeeded(rs.CommitTrans()));
    EXPECT_EQ(fileRows("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM WHERE ROLL_NUM LIKE '240301000000_'"),
              QStringList{"2403010000002"});
    QStringList road;
    for (const auto& r : server->requests())
        if (r.text.contains(u"TRANSACTION") || r.text.contains(u"INSERT INTO MK_CHK_ROLLNUM"))
            road.append(r.kind == u"rpc" ? QStringLiteral("insert") : r.text);
    const qsizetype second = road.lastIndexOf(QStringLiteral("insert"));
    ASSERT_GT(second, 0);
    EXPECT_TRUE(road[second - 1].endsWith(u"BEGIN TRANSACTION")) << road.join(" / ").toStdString();
}

// OdbcConnection keeps the driver's texts and SQLSTATEs but drops the
// native error number, which alone tells a duplicate roll (2627, 2601)
// from a deadlock (1205) or a lock timeout (1222) through FreeTDS (see
// ServerErrorsReachTheDriverWithTheirNumbers).
TEST_F(TdsRoad, AFailedStatementsErrorNamesItsNumber)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    for (int number : {2627, 1205}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(
            server->command(QStringLiteral("error %1 INSERT INTO MK_CHK_ROLLNUM").arg(number)),
            "ok");
        ASSERT_TRUE(rs.BeginTrans());
        const Result<> executed = rs.ExecuteSql(checkInsert("2403010000001"));
        EXPECT_FALSE(executed);
        rs.RollbackTrans();
        EXPECT_TRUE(executed.error().contains(QString::number(number)))
            << executed.error().toStdString();
    }
}

// FreeTDS prepares a statement anew after any SQLBindParameter (sp_unprepare
// and sp_prepexec, two round trips): a kept statement binds its values once,
// to buffers it keeps, and every later use is one sp_execute.
TEST_F(TdsRoad, AKeptStatementIsExecutedWithoutPreparingItAgain)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    for (const char* roll : {"2403010000001", "2403010000002", "2403010000003"})
        ASSERT_TRUE(rs.OpenQuery(RollStatements::checkDuplicateQuery(roll)));
    QStringList calls;
    for (const auto& r : server->requests("rpc", "FROM MK_CHK_ROLLNUM"))
        calls.append(r.procedure);
    EXPECT_EQ(calls.join(u' ').toStdString(), "sp_prepexec sp_execute sp_execute");
}

TEST_F(TdsRoad, ValuesThatLookLikeSqlTravelAsThemselves)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const QStringList values = valuesThatLookLikeSql();
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(succeeded(rs.OpenQuery(RollStatements::rollExistenceQuery(value))));
        EXPECT_TRUE(rs.IsEOF());
    }
    const auto lookups = server->requests("rpc", "WHERE A.ROLL_NUM = @P1");
    QStringList sent;
    for (const auto& r : lookups)
        if (const TdsServer::Param* p = r.param("@P1"))
            sent.append(p->text());
    EXPECT_EQ(sent, values);
}

// A value with a character that code page 949 lacks (a Vietnamese letter)
// cannot be converted for a varchar parameter: FreeTDS would stop in the
// middle of writing the request (error 2402) and leave the connection in a
// state where every later statement fails with "Invalid cursor state
// (24000)". Such a value goes as nvarchar and is looked up as itself.
TEST_F(TdsRoad, AValueOutsideThePlantsCodePageTravelsAsNvarchar)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_TRUE(
        succeeded(rs.OpenQuery(RollStatements::rollExistenceQuery(QStringLiteral("Trần 1")))));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(succeeded(rs.OpenQuery(QStringLiteral(" SELECT GETDATE() "))));
    // Stored as the server converts it, found again as itself.
    ASSERT_TRUE(rs.BeginTrans());
    EXPECT_TRUE(succeeded(rs.ExecuteSql(RollStatements::checkInsertStatement(
        QStringLiteral("R-1"), QStringLiteral("2024/03/05"), QStringLiteral("트럭 51가"),
        QStringLiteral("60001")))));
    EXPECT_TRUE(succeeded(rs.CommitTrans()));
    ASSERT_TRUE(succeeded(rs.OpenQuery(RollStatements::checkCountQuery(
        QStringLiteral("2024/03/05"), QStringLiteral("트럭 51가"), QStringLiteral("60001")))));
    EXPECT_EQ(rs.FieldValue(0), "1");
    const auto counts = server->requests("rpc", "TRUCK_NO = @P2");
    ASSERT_FALSE(counts.empty());
    ASSERT_NE(counts.back().param("@P2"), nullptr);
    EXPECT_EQ(counts.back().param("@P2")->type, "nvarchar");
    EXPECT_EQ(counts.back().param("@P1")->type, "varchar");
}

TEST_F(TdsRoad, AServerThatGoesAwayIsLostAndComesBackOnItsPort)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ASSERT_EQ(server->command("away"), "ok");
    EXPECT_THROW(rs.OpenQuery(QStringLiteral(" SELECT GETDATE() ")), StationError);
    DbSession refused;
    EXPECT_FALSE(connect(refused, 5, 5));
    EXPECT_EQ(server->command("clients"), "ok 0");
    ASSERT_EQ(server->command("back"), "ok");
    DbSession again;
    ASSERT_TRUE(succeeded(connect(again)));
    DbRecordset rs2;
    rs2.SetConnection(again.Connection());
    EXPECT_TRUE(rs2.OpenQuery(QStringLiteral(" SELECT GETDATE() ")));
    EXPECT_EQ(server->command("clients"), "ok 1");
}

TEST_F(TdsRoad, FaultsLastOnceOrUntilCleared)
{
    DbSession session;
    ASSERT_TRUE(succeeded(connect(session)));
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const auto lookupFails = [&] {
        return !rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000021"));
    };
    ASSERT_EQ(server->command("error 1222 FROM MK_CHK_ROLLNUM"), "ok");
    EXPECT_TRUE(lookupFails());
    EXPECT_FALSE(lookupFails());
    ASSERT_EQ(server->command("error every 1222 FROM MK_CHK_ROLLNUM"), "ok");
    EXPECT_TRUE(lookupFails());
    EXPECT_TRUE(lookupFails());
    ASSERT_EQ(server->command("clear"), "ok");
    EXPECT_FALSE(lookupFails());

    ASSERT_EQ(server->command("refuse-logins on"), "ok");
    DbSession refused;
    const Result<> refusal = connect(refused);
    EXPECT_FALSE(refusal);
    EXPECT_TRUE(refusal.error().contains("Login failed for user 'station'."));
    ASSERT_EQ(server->command("refuse-logins off"), "ok");
    DbSession accepted;
    EXPECT_TRUE(succeeded(connect(accepted)));

    // A distant server: every answer comes at least that much later.
    ASSERT_EQ(server->command("delay 300"), "ok");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(lookupFails());
    EXPECT_GE(timer.elapsed(), 300);

    for (const char* wrong : {"stall GETDATE", "error x INSERT", "refuse-logins maybe", "explode"})
        EXPECT_TRUE(server->command(wrong).startsWith("error: ")) << wrong;
}

TEST_F(TdsRoad, TheServerEndsWhenItsInputClosesOrItIsTerminated)
{
    EXPECT_EQ(server->stop(), 0);
    QProcess process;
    process.start(toolDir() + "/rollcheck-tds-server", {"--plant", plantPath()});
    ASSERT_TRUE(process.waitForReadyRead(30000));
    EXPECT_TRUE(process.readLine().startsWith("listening "));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(TdsRoad, StationsReportAndCheckAreServedAtOnce)
{
    // Three clients at a time, each on its own connection and thread: one
    // in a transaction while the others read.
    DbSession a, b, c;
    DbRecordset ra, rb, rc;
    for (auto [session, rs] : {std::pair{&a, &ra}, std::pair{&b, &rb}, std::pair{&c, &rc}}) {
        ASSERT_TRUE(succeeded(connect(*session)));
        rs->SetConnection(session->Connection());
    }
    ASSERT_TRUE(ra.BeginTrans());
    ASSERT_TRUE(ra.ExecuteSql(checkInsert("2403010000001")));
    ASSERT_TRUE(rb.OpenQuery(rosterStatement("2060")));
    EXPECT_EQ(rb.RecordCount(), 21);
    ASSERT_TRUE(rc.OpenQuery(RollStatements::rollDetailQuery("2403010000002")));
    EXPECT_EQ(rc.FieldValue(4), "L2403A");
    EXPECT_TRUE(succeeded(ra.CommitTrans()));
    ASSERT_TRUE(rb.OpenQuery(RollStatements::checkDuplicateQuery("2403010000001")));
    EXPECT_EQ(rb.FieldValue(0), "1");
    QSet<int> clients;
    for (const auto& r : server->requests())
        clients.insert(r.client);
    EXPECT_EQ(clients, (QSet<int>{1, 2, 3}));
}

// ---- The eras of SQL Server and their encryption ----

// A freetds.conf of the test's own, named by FREETDSCONF while it lives,
// with one section "plant" for the server: the certificate authority, the
// hostname check and TLS 1.0 are settings of the file only, never of a
// connection string.
class FreeTdsConf
{
public:
    FreeTdsConf(const QString& path, const QStringList& lines) : held_(written(path, lines)) {}

private:
    static QString written(const QString& path, const QStringList& lines)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[plant]\n");
        for (const QString& line : lines)
            file.write("    " + line.toUtf8() + '\n');
        return path;
    }

    FreeTdsConfHeld held_;
};

// A demo plant, and servers of any era and stance started on it.
class TdsEras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const ToolRun made = runTool("rollcheck-demo-db", {plantPath(), "--rolls", "20"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    QString plantPath() const { return dir.filePath("plant.db"); }

    std::unique_ptr<TdsServer> start(TdsServer::Options options)
    {
        options.password = Password;
        auto server = std::make_unique<TdsServer>(plantPath(), options);
        EXPECT_TRUE(server->started()) << server->errorText().toStdString();
        return server;
    }

    // The station's connection string to the server, at a TDS version.
    static QString directString(const TdsServer& server, const QString& tdsVersion)
    {
        return QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=%2;DATABASE=TALVIX;UID=station;"
                              "PWD=%3;ClientCharset=UTF-8;TDS_Version=%4")
            .arg(installedFreeTdsDriver())
            .arg(server.port())
            .arg(Password, tdsVersion);
    }

    // A connection string to the freetds.conf section, with the settings
    // (encryption, TDS version, certificates) the file gives it.
    std::unique_ptr<FreeTdsConf> section(const TdsServer& server, const QStringList& settings,
                                         const QString& host = QStringLiteral("127.0.0.1"))
    {
        return std::make_unique<FreeTdsConf>(
            dir.filePath("freetds.conf"),
            QStringList{"host = " + host, QStringLiteral("port = %1").arg(server.port())} +
                settings);
    }
    static QString sectionString()
    {
        return QStringLiteral("DRIVER={%1};SERVERNAME=plant;DATABASE=TALVIX;UID=station;PWD=%2;"
                              "ClientCharset=UTF-8")
            .arg(installedFreeTdsDriver(), Password);
    }

    static Result<> connect(DbSession& session, const QString& connectionString)
    {
        session.setTimeouts(10, 30);
        return session.ConnectOdbc(connectionString);
    }

    // The last login the server recorded, or an empty one.
    static TdsServer::Request lastLogin(const TdsServer& server)
    {
        const auto logins = server.requests("login", "LOGIN7");
        return logins.empty() ? TdsServer::Request() : logins.back();
    }

    QTemporaryDir dir;
};

// What the station reads and writes of the plant on one session, as text:
// a roll's detail row (varchar in code page 949, numeric), a team's workers
// (nvarchar, Korean and Vietnamese), and a check row recorded in a
// transaction and read back with its datetime.
QStringList plantDay(DbSession& session, TdsServer& server)
{
    QStringList lines;
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const auto readAll = [&](const Statement& statement, int columns) {
        const Result<> opened = rs.OpenQuery(statement);
        EXPECT_TRUE(succeeded(opened));
        if (!opened)
            return;
        for (const QStringList& row : rowsOf(rs, columns))
            lines.append(row.join(u'|'));
    };
    EXPECT_EQ(server.command("clock 2024-03-05 06:00:05"), "ok");
    try {
        readAll(RollStatements::rollDetailQuery("2403010000005"), 19);
        readAll(rosterStatement("2060"), 3);
        EXPECT_TRUE(rs.BeginTrans());
        EXPECT_TRUE(succeeded(rs.ExecuteSql(checkInsert("2403010000001"))));
        EXPECT_TRUE(succeeded(rs.CommitTrans()));
        readAll(Statement(QStringLiteral("SELECT ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, INS_DATE "
                                         "FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '2403010000001'")),
                5);
        EXPECT_TRUE(succeeded(rs.ExecuteSql(Statement(
            QStringLiteral("DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '2403010000001'")))));
    } catch (const StationError& error) {
        // A session that misreads the server's tokens loses its link.
        ADD_FAILURE() << error.message().toStdString();
    }
    return lines;
}

// SQL Server 7.0 knows no pre-login and hangs up on a client that starts
// with one; every later server takes a 7.0 client's login without one. The
// session speaks the lower version, and what it lacks (collations before
// 7.1; ALL_HEADERS, 8-byte row counts and transaction descriptors before
// 7.2) is neither sent nor expected: the plant's rows read the same.
TEST_F(TdsEras, EachServerVersionServesTheClientsItsEraCan)
{
    QStringList reference;
    {
        auto server = start({});
        DbSession session;
        ASSERT_TRUE(succeeded(connect(session, directString(*server, "7.4"))));
        reference = plantDay(session, *server);
    }
    ASSERT_EQ(reference.size(), 1 + 21 + 1);
    EXPECT_TRUE(reference[0].startsWith(QStringLiteral("한세 베트남|")))
        << reference[0].toStdString();
    EXPECT_TRUE(reference.join(u'\n').contains(QStringLiteral("Nguyễn Minh Trang")));
    EXPECT_EQ(reference.back(), "2403010000001|2024/03/05|3|52002|2024-03-05 06:00:05");

    const struct {
        const char* server;
        const char* client;
        const char* agreed; // null: no connection
    } cases[] = {
        {"7.0", "7.0", "7.0"}, {"7.0", "7.4", nullptr}, {"7.1", "7.0", "7.0"},
        {"7.1", "7.4", "7.1"}, {"7.2", "7.0", "7.0"},   {"7.2", "7.4", "7.2"},
        {"7.3", "7.0", "7.0"}, {"7.3", "7.4", "7.3"},   {"7.4", "7.0", "7.0"},
        {"7.4", "7.4", "7.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("server ") + c.server + ", client " + c.client);
        TdsServer::Options options;
        options.tdsVersion = c.server;
        auto server = start(options);
        DbSession session;
        const Result<> connected = connect(session, directString(*server, c.client));
        ASSERT_EQ(connected.ok(), c.agreed != nullptr) << connected.error().toStdString();
        if (!c.agreed) {
            // The server hung up on the pre-login: no login ever came.
            EXPECT_TRUE(connected.error().contains("Unexpected EOF from the server"))
                << connected.error().toStdString();
            EXPECT_TRUE(server->requests("login", "").empty());
            continue;
        }
        EXPECT_EQ(lastLogin(*server).tdsVersion.toStdString(), c.agreed);
        EXPECT_EQ(plantDay(session, *server).join(u'\n').toStdString(),
                  reference.join(u'\n').toStdString());
        // The roll number went as a varchar parameter and was read as sent.
        const auto lookups = server->requests("rpc", "WHERE A.ROLL_NUM = @P1");
        ASSERT_FALSE(lookups.empty());
        ASSERT_NE(lookups.back().param("@P1"), nullptr);
        EXPECT_EQ(lookups.back().param("@P1")->text(), "2403010000005");
    }
}

// The server's stance against FreeTDS's encryption setting: off says
// NOT_SUP, request says OFF (the login at least), require says ON. FreeTDS
// requires only that the server encrypts something: a server that encrypts
// the login alone satisfies "require". A TDS 7.0 client has no pre-login
// and logs in in the clear whatever its setting says.
TEST_F(TdsEras, EncryptionIsWhatTheServersStanceAndTheClientsWishAgree)
{
    const struct {
        const char* stance;
        const char* client; // FreeTDS's "encryption"
        const char* tds;    // FreeTDS's "tds version"
        const char* agreed; // the record's encryption; null: no connection
    } cases[] = {
        {"none", "off", "7.4", "none"},           {"none", "request", "7.4", "none"},
        {"none", "require", "7.4", nullptr},      {"login", "off", "7.4", "none"},
        {"login", "request", "7.4", "login"},     {"login", "require", "7.4", "login"},
        {"session", "off", "7.4", "none"},        {"session", "request", "7.4", "login"},
        {"session", "require", "7.4", "session"}, {"session", "require", "7.0", "none"},
        {"force", "off", "7.4", nullptr},         {"force", "request", "7.4", "session"},
        {"force", "require", "7.4", "session"},   {"force", "require", "7.0", nullptr},
    };
    std::unique_ptr<TdsServer> server;
    QString running;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stance) + ", client " + c.client + " at " + c.tds);
        if (running != c.stance) {
            server.reset();
            TdsServer::Options options;
            options.encryption = c.stance;
            if (options.encryption != u"none")
                options.certificate = QStringLiteral("server");
            server = start(options);
            ASSERT_TRUE(server->started());
            running = c.stance;
        }
        const auto conf = section(*server, {QStringLiteral("encryption = %1").arg(c.client),
                                            QStringLiteral("tds version = %1").arg(c.tds)});
        const qsizetype loginsBefore = server->requests("login", "").size();
        DbSession session;
        const Result<> connected = connect(session, sectionString());
        ASSERT_EQ(connected.ok(), c.agreed != nullptr) << connected.error().toStdString();
        if (!c.agreed) {
            EXPECT_TRUE(connected.error().contains("Adaptive Server connection failed"))
                << connected.error().toStdString();
            EXPECT_EQ(server->requests("login", "").size(), size_t(loginsBefore));
            continue;
        }
        const TdsServer::Request login = lastLogin(*server);
        EXPECT_EQ(login.encryption.toStdString(), c.agreed);
        EXPECT_EQ(login.tls.toStdString(), std::string(c.agreed) == "none" ? "" : "TLS1.2");
        // The session goes on after the login, in TLS or in the clear.
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        ASSERT_TRUE(succeeded(rs.OpenQuery(RollStatements::rollDetailQuery("2403010000005"))));
        EXPECT_EQ(rs.FieldValue(0), QStringLiteral("한세 베트남"));
    }
}

// The TLS versions the server accepts against FreeTDS 1.3.17 with GnuTLS,
// which offers TLS 1.0 to 1.3 (1.0 unless told "enable tls v1 = no"). It
// cannot end a TLS 1.3 handshake inside pre-login packets: its last
// handshake message stays in its buffer and goes out in front of the login,
// in a TLS record, where the server still waits for the handshake's
// PRELOGIN packet. A server that accepts 1.2 and 1.3 agrees on 1.2 with it,
// as SQL Server does in TDS 7.x; one that accepts 1.3 alone fails it.
TEST_F(TdsEras, TlsVersionsAreTheServersAndTheClientsOverlap)
{
    const struct {
        const char* server;
        const char* enableTlsV1; // empty: FreeTDS's default
        const char* agreed;      // null: no connection
    } cases[] = {
        {"1.0", "", "TLS1.0"}, {"1.0", "no", nullptr},  {"1.0", "yes", "TLS1.0"},
        {"1.2", "", "TLS1.2"}, {"1.2", "no", "TLS1.2"}, {"1.3", "", nullptr},
        {"any", "", "TLS1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("server TLS ") + c.server + ", enable tls v1 '" + c.enableTlsV1 +
                     "'");
        TdsServer::Options options;
        options.encryption = QStringLiteral("session");
        options.certificate = QStringLiteral("server");
        options.tls = c.server;
        auto server = start(options);
        QStringList settings = {QStringLiteral("encryption = require")};
        if (*c.enableTlsV1)
            settings.append(QStringLiteral("enable tls v1 = %1").arg(c.enableTlsV1));
        const auto conf = section(*server, settings);
        DbSession session;
        const Result<> connected = connect(session, sectionString());
        ASSERT_EQ(connected.ok(), c.agreed != nullptr) << connected.error().toStdString();
        if (!c.agreed) {
            EXPECT_TRUE(connected.error().contains("Adaptive Server connection failed"))
                << connected.error().toStdString();
            EXPECT_TRUE(server->requests("login", "").empty());
            continue;
        }
        EXPECT_EQ(lastLogin(*server).tls.toStdString(), c.agreed);
        EXPECT_EQ(lastLogin(*server).encryption.toStdString(), "session");
    }
}

// FreeTDS checks the server's certificate only when its freetds.conf names
// a "ca file": then the chain must lead to that authority, the certificate
// be in its dates, and (with "check certificate hostname", its default)
// name the host the section connects to. Without a CA file any certificate
// is taken.
TEST_F(TdsEras, ACertificateIsCheckedOnlyAgainstAnAuthorityTheClientNames)
{
    const QString ca = QStringLiteral("ca file = ") + TdsServer::caFile();
    ASSERT_TRUE(QFile::exists(TdsServer::caFile())) << TdsServer::caFile().toStdString();
    const struct {
        const char* certificate;
        QStringList settings;
        const char* host;
        bool connects;
    } cases[] = {
        {"server", {ca, "check certificate hostname = yes"}, "127.0.0.1", true},
        {"server", {ca, "check certificate hostname = yes"}, "localhost", true},
        {"server", {}, "127.0.0.1", true},
        {"self-signed", {ca, "check certificate hostname = yes"}, "127.0.0.1", false},
        {"self-signed", {}, "127.0.0.1", true},
        {"other-name", {ca, "check certificate hostname = yes"}, "127.0.0.1", false},
        {"other-name", {ca, "check certificate hostname = no"}, "127.0.0.1", true},
        {"other-name", {}, "127.0.0.1", true},
        {"expired", {ca, "check certificate hostname = yes"}, "127.0.0.1", false},
        {"expired", {ca, "check certificate hostname = no"}, "127.0.0.1", false},
        {"expired", {}, "127.0.0.1", true},
    };
    std::unique_ptr<TdsServer> server;
    QString running;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " at " + c.host + ": " +
                     c.settings.join(", ").toStdString());
        if (running != c.certificate) {
            server.reset();
            TdsServer::Options options;
            options.encryption = QStringLiteral("session");
            options.certificate = c.certificate;
            server = start(options);
            ASSERT_TRUE(server->started());
            running = c.certificate;
        }
        const auto conf =
            section(*server, QStringList{"encryption = require"} + c.settings, c.host);
        DbSession session;
        const Result<> connected = connect(session, sectionString());
        ASSERT_EQ(connected.ok(), c.connects) << connected.error().toStdString();
        if (c.connects)
            EXPECT_EQ(lastLogin(*server).encryption.toStdString(), "session");
        else
            EXPECT_TRUE(connected.error().contains("Adaptive Server connection failed"))
                << connected.error().toStdString();
    }
}

// The faults a test asks for reach a client whose session is encrypted, or
// whose login was: a stalled statement is cancelled by the query timeout
// (the attention comes inside TLS) and the link goes on; a reply cut in
// the middle loses the link.
TEST_F(TdsEras, FaultsReachAnEncryptedSession)
{
    TdsServer::Options options;
    options.encryption = QStringLiteral("session");
    options.certificate = QStringLiteral("server");
    auto server = start(options);
    ASSERT_TRUE(server->started());
    const struct {
        const char* client;
        const char* agreed;
    } cases[] = {{"require", "session"}, {"request", "login"}};
    int attentions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        const auto conf = section(*server, {QStringLiteral("encryption = %1").arg(c.client)});
        DbSession session;
        session.setTimeouts(10, 2);
        ASSERT_TRUE(succeeded(session.ConnectOdbc(sectionString())));
        EXPECT_EQ(lastLogin(*server).encryption.toStdString(), c.agreed);
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        ASSERT_EQ(server->command("stall 60000 GETDATE"), "ok");
        const Result<> stalled = rs.OpenQuery(QStringLiteral(" SELECT GETDATE() "));
        EXPECT_FALSE(stalled);
        EXPECT_TRUE(stalled.error().contains("Timeout expired")) << stalled.error().toStdString();
        EXPECT_EQ(server->requests("attention", "").size(), size_t(++attentions));
        ASSERT_TRUE(succeeded(rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000021"))));
        EXPECT_EQ(rs.FieldValue(0), "1");

        ASSERT_EQ(server->command("drop-mid MK_CHK_ROLLNUM"), "ok");
        try {
            (void)rs.OpenQuery(RollStatements::checkDuplicateQuery("2403010000021"));
            ADD_FAILURE() << "no StationError";
        } catch (const StationError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::ConnectionLost);
        }
    }
}

} // namespace
