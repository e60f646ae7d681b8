/*
 * Runs the station's session, query object and transaction classes against a SQLite plant file.
 * The tests cover the text form of values, buffered rows, keys that ignore trailing blanks,
 * transactions that take the write lock at once and roll back on error, failure kinds, WAL journal
 * mode, failed commits and the engine clock. The EmbeddedEngine fixture builds a new file with the
 * value-kind rows for each test and opens a session on it. Tests that need another writer or
 * reader open raw sqlite3 handles on the same path. Tests that change the engine clock or the busy
 * timeout put them back, because both are set through free functions and outlive a test.
 */
#include "DbTestSupport.h"
#include "tests/support/ResultAssert.h"

#include "base/StationError.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/DbTransaction.h"
#include "db/EmbeddedConnection.h"
#include "db/JournalMode.h"
#include "db/ServerDate.h"
#include "db/SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Covers each kind of value: text with blanks, integers, reals, a computed real, NULL, ISNULL over
// a join that never matches (ON 1 = 0), an ISO date-time and a window count. REAL_KG is (25 - 0.3)
// + 0 = 24.7 for R1 and (30.5 - 5.2) + 1.25 = 26.55 for R2.
const char* const ValueKindsQuery =
    "SELECT A.ROLL_NUM, A.LOT_NO, A.WEIGHT, A.BAD_KG, (A.WEIGHT - A.BAD_KG) + A.ADD_KG AS "
    "REAL_KG,\r\n"
    "       A.CHK_STATUS, ISNULL(A.NOTE, '') AS NOTE, ISNULL(E.LL_F, 0.00), C.INS_DATE, COUNT(*) "
    "OVER ()\r\n"
    "FROM MK_DAYMAKE A LEFT OUTER JOIN MK_WS_PATTERN E ON 1 = 0\r\n"
    "     LEFT OUTER JOIN MK_CHK_ROLLNUM C ON C.ROLL_NUM = A.ROLL_NUM\r\n"
    "ORDER BY A.ROLL_NUM";

class EmbeddedEngine : public ::testing::Test
{
protected:
    // Each test gets its own file, so one test's writes never reach another. The server name
    // 'SQLite' selects the embedded engine.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("plant.db");
        ASSERT_TRUE(makePlantFile(path, valueKindRows()));
        session.setServerName("SQLite");
        session.setDatabaseName(path);
        ASSERT_TRUE(succeeded(session.Connect()));
        rs.SetConnection(session.Connection());
    }
    // Clears the fixed clock so that no later test inherits a set time.
    void TearDown() override { sqlitedialect::setEmbeddedClock({}); }

    QTemporaryDir dir;
    QString path;
    DbSession session;
    DbRecordset rs;
};

std::vector<std::string> currentRow(const DbRecordset& rs, int columns)
{
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c)
        row.push_back(rs.FieldValue(c).toStdString());
    return row;
}

TEST_F(EmbeddedEngine, FieldValueGivesOneTextFormPerKindOfValue)
{
    ASSERT_TRUE(succeeded(rs.OpenQuery(ValueKindsQuery)));
    // In R1, the INS_DATE '2024-03-01T06:00:05.250' comes back without its fraction, LL_F from the
    // empty join as '0.0', and COUNT(*) OVER () as 2 on each row.
    ASSERT_FALSE(rs.IsEOF());
    // NULL as "", numbers in the engine's decimal text, date-times as yyyy-MM-dd HH:mm:ss,
    // text with its blanks.
    EXPECT_EQ(currentRow(rs, 10),
              (std::vector<std::string>{"R1", " L 1 ", "25", "0.3", "24.7", "", "n", "0.0",
                                        "2024-03-01 06:00:05", "2"}));
    // R2 has no check row, so INS_DATE is ''. Its NULL CHK_STATUS and NOTE also read as ''.
    rs.MoveNext();
    EXPECT_EQ(currentRow(rs, 10), (std::vector<std::string>{"R2", "L2", "30.5", "5.2", "26.55", "",
                                                            "", "0.0", "", "2"}));
}

TEST_F(EmbeddedEngine, RowsAreBufferedAndTheCurrentRowStaysUntilTheNextStatement)
{
    // The count is known right after OpenQuery and does not change as the cursor moves, and
    // MoveFirst works after EOF. So the rows are held in memory rather than read one by one from
    // the engine.
    ASSERT_TRUE(rs.OpenQuery("SELECT ROLL_NUM FROM MK_DAYMAKE ORDER BY ROLL_NUM"));
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.MoveNext();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldValue(0), "R2");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveFirst();
    EXPECT_EQ(rs.FieldValue(0), "R1");

    // An empty result is at EOF at once and counts 0, and FieldValue gives '' instead of failing.
    ASSERT_TRUE(rs.OpenQuery("SELECT ROLL_NUM FROM MK_DAYMAKE WHERE ROLL_NUM = 'none'"));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.FieldValue(0), "");
}

TEST_F(EmbeddedEngine, KeysIgnoreTrailingBlanksAsTheServerDoes)
{
    // The key 'R1   ' with trailing blanks still finds the stored 'R1'.
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R1   ' "));
    EXPECT_EQ(rs.FieldValue(0), "1");
    // The check table keeps a roll number once, blanks or not.
    ASSERT_TRUE(rs.BeginTrans());
    // Inserting 'R1  ' is refused as a duplicate of R1. The rollback then ends the transaction so
    // it does not keep the write lock.
    EXPECT_FALSE(
        rs.ExecuteSql("SET NOCOUNT ON\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('R1  ')"));
    rs.RollbackTrans();
}

TEST_F(EmbeddedEngine, ActionStatementsRunInTransactions)
{
    const QString insert = "SET NOCOUNT ON                                \r\n"
                           "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                           "CHULHA_CHK, INS_DATE) \r\n"
                           "VALUES ('R2', '2024/03/01', '7', '123', 'N', GETDATE()) ";
    // Fixes GETDATE() at 23:59:58 so the stored INS_DATE can be compared exactly.
    sqlitedialect::setEmbeddedClock([] { return QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58)); });
    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(succeeded(rs.ExecuteSql(insert)));
    rs.RollbackTrans();
    // The rollback left no R2 row.
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R2'"));
    EXPECT_EQ(rs.FieldValue(0), "0");

    ASSERT_TRUE(rs.BeginTrans());
    ASSERT_TRUE(rs.ExecuteSql(insert));
    EXPECT_TRUE(rs.CommitTrans());
    ASSERT_TRUE(rs.OpenQuery("SELECT INS_DATE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = 'R2'"));
    EXPECT_EQ(rs.FieldValue(0), "2024-03-01 23:59:58");
}

// The station tells a roll another station recorded first, and a database
// busy with another writer, from any other failure of its insert.
TEST_F(EmbeddedEngine, AFailedWriteSaysWhatKindOfFailureItMet)
{
    const QString insert = "SET NOCOUNT ON\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE) "
                           "VALUES ('R7', '2024/03/01')";
    // The first insert succeeds and carries FailureKind::None.
    const Result<> first = rs.ExecuteSql(insert);
    ASSERT_TRUE(succeeded(first));
    EXPECT_EQ(first.kind(), FailureKind::None);
    EXPECT_EQ(rs.ExecuteSql(insert).kind(), FailureKind::DuplicateKey);
    // Trailing blanks are the same key.
    EXPECT_EQ(rs.ExecuteSql(QString(insert).replace("'R7'", "'R7  '")).kind(),
              FailureKind::DuplicateKey);
    // A missing table is a failure of another kind, neither a duplicate nor a lock.
    EXPECT_EQ(rs.ExecuteSql("SET NOCOUNT ON\r\nINSERT INTO NO_SUCH_TABLE VALUES (1)").kind(),
              FailureKind::Other);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // Another station's write under way: reading goes on, writing waits.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The busy session takes its timeout when it connects, so the timeout is 0 only around
    // Connect. Its insert then meets the other handle's lock with no wait. The value is set back
    // to BusyTimeoutMs at once.
    sqlitedialect::setBusyTimeoutMs(0);
    DbSession busy;
    busy.setServerName("SQLite");
    busy.setDatabaseName(path);
    const Result<> opened = busy.Connect();
    sqlitedialect::setBusyTimeoutMs(sqlitedialect::BusyTimeoutMs);
    ASSERT_TRUE(succeeded(opened));
    DbRecordset waiting;
    waiting.SetConnection(busy.Connection());
    const Result<> waited = waiting.ExecuteSql(QString(insert).replace("'R7'", "'R8'"));
    // The error text goes into the message so that a wrong kind shows what the engine said.
    EXPECT_EQ(waited.kind(), FailureKind::Contention) << waited.error().toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // After the failures, a good statement answers as one.
    const Result<> counted = rs.OpenQuery("SELECT COUNT(*) FROM MK_CHK_ROLLNUM");
    ASSERT_TRUE(succeeded(counted));
    EXPECT_EQ(counted.kind(), FailureKind::None);
}

TEST_F(EmbeddedEngine, BeginTransTakesTheWriteLockAtOnce)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // BeginTrans takes the write lock before any statement runs. The raw handle has no busy
    // timeout, so its BEGIN IMMEDIATE returns SQLITE_BUSY at once instead of waiting.
    ASSERT_TRUE(rs.BeginTrans());
    // Another station cannot start its own write while this one holds the lock.
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    EXPECT_TRUE(rs.CommitTrans());
    // After the commit the lock is free again.
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A write left by an error is never half kept, and the lock goes with it.
TEST_F(EmbeddedEngine, ATransactionLeftByAnErrorIsRolledBackAndFreesTheLock)
{
    const auto insert = [](const char* roll) {
        return QStringLiteral("SET NOCOUNT ON\r\nINSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE) "
                              "VALUES ('%1', '2024/03/01')")
            .arg(QLatin1StringView(roll));
    };
    const auto recorded = [&](const char* roll) {
        EXPECT_TRUE(rs.OpenQuery(
            QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'").arg(roll)));
        return rs.FieldValue(0);
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);

    // The throw leaves the scope with the transaction open. DbTransaction's destructor rolls it
    // back, so R9 is absent and the other handle can take the write lock.
    try {
        DbTransaction transaction(rs);
        EXPECT_TRUE(transaction.began());
        EXPECT_TRUE(rs.ExecuteSql(insert("R9")));
        throw StationError(ErrorNumber::ConnectionLost, QStringLiteral("gone"));
    } catch (const StationError&) {
    }
    EXPECT_EQ(recorded("R9"), "0");
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);

    {
        DbTransaction transaction(rs);
        EXPECT_TRUE(rs.ExecuteSql(insert("R9")));
        EXPECT_TRUE(transaction.commit());
    } // nothing rolled back after the commit
    EXPECT_EQ(recorded("R9"), "1");
    {
        // An explicit rollback() discards R10, and the destructor that runs after it leaves the
        // lock free.
        DbTransaction transaction(rs);
        EXPECT_TRUE(rs.ExecuteSql(insert("R10")));
        transaction.rollback();
    }
    EXPECT_EQ(recorded("R10"), "0");
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // A query object with no connection opens none, and has none to roll back.
    DbRecordset unbound;
    EXPECT_FALSE(DbTransaction(unbound).began());
}

// The session puts the plant file in WAL mode: a reader's snapshot held in
// another connection neither holds up nor fails a commit.
TEST_F(EmbeddedEngine, TheSessionPutsTheFileInWalModeSoAReaderNeverHoldsUpACommit)
{
    // A new file starts in delete mode, so the session reports both modes. journalModeLogLine
    // turns them into the line shown.
    EXPECT_EQ(session.journalMode().before, "delete");
    EXPECT_EQ(session.journalMode().now, "wal");
    EXPECT_EQ(journalModeLogLine(session.journalMode()),
              "database: journal mode set to wal (was delete)");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    // The reader's open BEGIN keeps a read snapshot while the commit below runs.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM MK_CHK_ROLLNUM", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(rs.BeginTrans());
    // checkRow gives the insert as a Statement with R9 and 7 in its value slots, the form the
    // station's builders use.
    ASSERT_TRUE(rs.ExecuteSql(checkRow("R9", "7")));
    EXPECT_TRUE(rs.CommitTrans());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    // A second session finds the file in WAL mode already: nothing to log.
    DbSession again;
    DbRecordset againRs;
    ASSERT_TRUE(openEmbedded(again, againRs, path));
    EXPECT_EQ(again.journalMode().before, "wal");
    EXPECT_EQ(journalModeLogLine(again.journalMode()), "");
}

// A commit hook that returns non-zero turns the COMMIT into a rollback, which makes a commit fail
// on demand.
int refuseTheCommit(void*)
{
    return 1;
}

// A COMMIT that fails without losing the database: rolled back, nothing of
// the transaction written, false to the caller (no error raised), and the
// connection writes again at once. The file is left in rollback-journal mode
// (a connection opened elsewhere: no session puts it in WAL mode), where a
// reader's lock can keep a commit out.
TEST(EmbeddedCommit, AFailedCommitIsRolledBackAndReturnsFalse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    // LOAD_ROLLS refers to LOADS through a deferred foreign key. With foreign_keys on, a row that
    // points to no load fails only at COMMIT.
    ASSERT_TRUE(makePlantFile(
        path, {"CREATE TABLE LOADS (ID INTEGER PRIMARY KEY)",
               "CREATE TABLE LOAD_ROLLS (LOAD_ID REFERENCES LOADS (ID) DEFERRABLE INITIALLY "
               "DEFERRED)"}));
    // A short wait for the lock, so meeting it takes no long wait here.
    const int wait = sqlitedialect::busyTimeoutMs();
    sqlitedialect::setBusyTimeoutMs(50);
    {
        const SqliteFile file(path);
        ASSERT_TRUE(file.isOpen());
        sqlite3* handle = file.handle();
        ASSERT_EQ(sqlite3_exec(handle, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        DbRecordset rs;
        // The query object is bound straight to the raw handle, so no session changes the journal
        // mode.
        rs.SetConnection(handle);
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);

        // Each case makes COMMIT fail after its insert succeeded. It sets up its cause before the
        // transaction and removes it after the failed commit is checked.
        const struct {
            const char* cause;
            std::function<void()> arrange, undo;
            const char* statement;
        } cases[] = {
            {"a reader's lock held past the wait",
             [&] {
                 sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM MK_CHK_ROLLNUM", nullptr,
                              nullptr, nullptr);
             },
             [&] { sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr); },
             "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('R1')"},
            {"a deferred constraint", [] {}, [] {}, "INSERT INTO LOAD_ROLLS VALUES (7)"},
            {"a commit hook's refusal",
             [&] { sqlite3_commit_hook(handle, refuseTheCommit, nullptr); },
             [&] { sqlite3_commit_hook(handle, nullptr, nullptr); },
             "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('R1')"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.cause);
            c.arrange();
            ASSERT_TRUE(rs.BeginTrans());
            ASSERT_TRUE(succeeded(rs.ExecuteSql(QString::fromLatin1(c.statement))));
            Result<> committed;
            // CommitTrans must return a failure with a message rather than throw. A non-zero
            // autocommit shows that no transaction is still open.
            EXPECT_NO_THROW(committed = rs.CommitTrans());
            EXPECT_FALSE(committed);
            EXPECT_FALSE(committed.error().isEmpty());
            EXPECT_NE(sqlite3_get_autocommit(handle), 0) << "the transaction was left open";
            c.undo();
            // Both counts must be 0, so the failed commit wrote nothing. The reader's COMMIT in
            // undo has already released its lock.
            ASSERT_TRUE(rs.OpenQuery(QStringLiteral("SELECT (SELECT COUNT(*) FROM MK_CHK_ROLLNUM)"
                                                    " + (SELECT COUNT(*) FROM LOAD_ROLLS)")));
            EXPECT_EQ(rs.FieldValue(0), "0");
            // A new write must commit at once, which shows the connection is usable again. DELETE
            // FROM LOADS changes no rows, because LOADS stays empty.
            ASSERT_TRUE(rs.BeginTrans());
            ASSERT_TRUE(rs.ExecuteSql(QStringLiteral("DELETE FROM LOADS")));
            EXPECT_TRUE(rs.CommitTrans());
        }
        sqlite3_close(reader);
    }
    // Restores the timeout that was in force before the test.
    sqlitedialect::setBusyTimeoutMs(wait);
}

// Where WAL mode cannot be set the file stays in its mode, and the log line
// says why; the connection goes on as before.
TEST(EmbeddedJournalMode, WhereWalCannotBeSetTheFileStaysAndTheLineSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("plant");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/plant.db";
    ASSERT_TRUE(makePlantFile(path));
    // Opens the file through the named VFS, or the default one for nullptr. It reads the schema
    // first, then asks useWriteAheadLog for WAL, then checks that the connection can still query.
    const auto modeThrough = [&](const char* vfs) {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, vfs),
                  SQLITE_OK);
        // As the session does it: after the connection has read the file.
        sqlite3_exec(handle, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        const JournalMode mode = useWriteAheadLog(handle);
        EXPECT_EQ(
            sqlite3_exec(handle, "SELECT COUNT(*) FROM MK_DAYMAKE", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(handle);
        return mode;
    };
    const QString stays = "database: journal mode stays delete: WAL cannot be used here: ";

    // A locking layer without shared memory, as on some network file systems.
    const JournalMode noSharedMemory = modeThrough("unix-dotfile");
    // WAL needs shared memory, so the mode stays delete and the line gives that reason.
    EXPECT_FALSE(noSharedMemory.isWal());
    EXPECT_EQ(journalModeLogLine(noSharedMemory),
              stays + "the file system offers no shared memory");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM MK_DAYMAKE", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The reader's open transaction stops the switch. The line adds SQLite's own message in
    // brackets.
    const JournalMode held = modeThrough(nullptr);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(journalModeLogLine(held),
              stays + "another program holds the file in a transaction (database is locked)");

    // A folder where no file can be made (chattr +i holds for root too).
    if (QProcess::execute("chattr", {"+i", folder}) == 0) {
        // If chattr fails, for lack of rights or tool, this case is skipped. -i runs straight
        // after the open so the temporary folder can be removed.
        const JournalMode readOnly = modeThrough(nullptr);
        QProcess::execute("chattr", {"-i", folder});
        EXPECT_EQ(journalModeLogLine(readOnly),
                  stays + "the file or its folder cannot be written (unable to open database "
                          "file)");
    }

    // With nothing in the way, the default VFS changes the file from delete to WAL.
    const JournalMode set = modeThrough(nullptr);
    EXPECT_EQ(set.before, "delete");
    EXPECT_TRUE(set.isWal());
}

TEST_F(EmbeddedEngine, ARemovedDatabaseFileIsALostConnection)
{
    ASSERT_TRUE(QFile::remove(path));
    session.Connection().embedded->takeInFileNotes(); // as its thread does a moment later
    // A query on a connection whose file is gone throws StationError with ConnectionLost instead
    // of returning a failed Result. GetServerDateTime throws as well.
    try {
        (void)rs.OpenQuery("SELECT COUNT(*) FROM MK_DAYMAKE");
        FAIL() << "no error raised";
    } catch (const StationError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::ConnectionLost);
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_THROW(GetServerDateTime(session), StationError);
}

TEST_F(EmbeddedEngine, ServerDateComesFromTheEngineClockInTheFieldValueForm)
{
    sqlitedialect::setEmbeddedClock([] { return QDateTime(QDate(2024, 12, 31), QTime(22, 0, 0)); });
    // The fixed clock comes back as the server date, in the same yyyy-MM-dd HH:mm:ss form the
    // fields use.
    EXPECT_EQ(GetServerDateTime(session), "2024-12-31 22:00:00");
}

TEST_F(EmbeddedEngine, ServerDateLeavesAnotherQueryObjectAlone)
{
    // rs is left on its second row. GetServerDateTime is called twice with the clock a second
    // apart and must use its own query, so rs keeps a count of 2 and its row R2.
    ASSERT_TRUE(rs.OpenQuery("SELECT ROLL_NUM FROM MK_DAYMAKE ORDER BY ROLL_NUM"));
    rs.MoveNext();
    sqlitedialect::setEmbeddedClock([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    EXPECT_EQ(GetServerDateTime(session), "2024-01-02 03:04:05");
    sqlitedialect::setEmbeddedClock([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6)); });
    EXPECT_EQ(GetServerDateTime(session), "2024-01-02 03:04:06");
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldValue(0), "R2");
}

TEST(EmbeddedSession, ServerDateIsEmptyWhenTheSessionNeverOpened)
{
    DbSession session;
    session.setServerName("sqlite");
    session.setDatabaseName("/nonexistent/plant.db");
    // The folder does not exist, so Connect fails. GetServerDateTime then gives '' instead of
    // throwing, and a query on the unopened connection fails and reads as EOF.
    EXPECT_FALSE(session.Connect());
    EXPECT_EQ(GetServerDateTime(session), "");
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    EXPECT_FALSE(rs.OpenQuery(" SELECT GETDATE() "));
    EXPECT_TRUE(rs.IsEOF());
}

TEST(EmbeddedSession, OpensOnlyAnExistingPlantDatabase)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    const QString notSqlite = dir.filePath("notes.txt");
    const QString empty = dir.filePath("empty.db");
    const QString plant = dir.filePath("plant.db");
    QFile text(notSqlite);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The line is repeated 20 times so the file is long enough for a header to be read and
    // refused, not just too short.
    text.write(
        QByteArray("this is no database, just some words long enough to fill a header page\n")
            .repeated(20));
    text.close();
    sqlite3* raw = nullptr;
    // A real SQLite file that has none of the plant tables.
    ASSERT_EQ(sqlite3_open(empty.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE OTHER (X)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    ASSERT_TRUE(makePlantFile(plant));

    // A null 'says' means the open must succeed. A folder path counts as not found. The server
    // name matches in any case and with blanks around it.
    const struct {
        QString server, path;
        const char* says; // null: opens
    } cases[] = {
        {"sqlite", missing, "database file not found"},
        {"sqlite", notSqlite, "file is not a database"},
        {"sqlite", empty, "not a plant database (table TCFUSER missing)"},
        {"sqlite", dir.path(), "database file not found"},
        {"SQLite", plant, nullptr},
        {" SQLITE ", plant, nullptr},
    };
    for (const auto& c : cases) {
        DbSession session;
        session.setServerName(c.server);
        session.setDatabaseName(c.path);
        const Result<> opened = session.Connect();
        EXPECT_EQ(opened.ok(), c.says == nullptr) << c.path.toStdString();
        // Every case picks the embedded engine from its server name, even when the open fails.
        EXPECT_EQ(session.isEmbedded(), true);
        if (c.says) {
            EXPECT_TRUE(opened.error().contains(QLatin1String(c.says)))
                << opened.error().toStdString();
            // A failed open leaves no engine. openCopiesOf counts this process's /proc/self/fd
            // links to the file, which shows whether the file was closed.
            EXPECT_EQ(session.Connection().engine, nullptr);
            if (QFileInfo::exists(c.path)) {
                EXPECT_EQ(openCopiesOf(c.path), 0) << "a file that failed the open is closed";
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a missing database must not be created";
}

} // namespace
