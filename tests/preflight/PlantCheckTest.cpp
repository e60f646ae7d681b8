// The pre-flight check against plant databases on both engine paths: the
// embedded engine, and an SQLite file behind the ODBC path as the plant's
// SQL Server is reached (the SQLite3 ODBC driver with the dialect extension).
#include "PreflightSupport.h"
#include "tests/support/ResultAssert.h"
#include "tests/support/TdsServer.h"

#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"
#include "config/PlantSession.h"
#include "db/DbSession.h"
#include "db/SqliteDialect.h"
#include "preflight/PlantCheck.h"
#include "preflight/PlantRequirements.h"
#include "tests/db/DbTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Picks how the test session reaches the plant file. Embedded opens it with the engine under the
// server name "sqlite". Odbc goes through the SQLite3 ODBC driver with the dialect extension
// loaded.
enum class Path { Embedded, Odbc };

// The item of each line a full plant yields, in the order the check reports them. The first test
// compares the lists with EXPECT_EQ, so order and spelling must match exactly; the embedded path
// adds "journal mode" at index 1.
const QStringList AllItems = {
    "server clock",
    "table TCFUSER",
    "table MK_DAYMAKE",
    "table MK_DAY_ORDER",
    "table MK_JSTYLE",
    "table SMP_REQ",
    "table MK_WORKSHEET",
    "table MK_WS_PATTERN",
    "table TSL15",
    "table MK_CHK_ROLLNUM",
    "unique index on MK_CHK_ROLLNUM.ROLL_NUM",
    "statement worker roster",
    "statement roll lookup",
    "statement roll detail",
    "statement load count",
    "statement recorded roll",
    "statement check row insert (rolled back)",
    "statement load delete (rolled back)",
};

// The check table as a plant may have made it: no unique index at all.
const QString CheckTableWithoutIndex =
    "DROP TABLE MK_CHK_ROLLNUM; CREATE TABLE MK_CHK_ROLLNUM (ROLL_NUM TEXT NOT NULL COLLATE "
    "RTRIM, CHK_DATE TEXT, TRUCK_NO TEXT, EMP_CODE TEXT, CHULHA_CHK TEXT, INS_DATE DATETIME)";
// One row in the check table. Inserted twice after CheckTableWithoutIndex, it gives the "rolls
// recorded twice" case its count of 1. Inserted once into a full plant, it shows that recorded
// rolls do not fail the check.
const QString RecordedRoll =
    "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, INS_DATE) "
    "VALUES ('2403010000001', '2024/03/01', '7', '123', 'N', '2024-03-01 06:00:05')";

// Parameterised on Path: each TEST_P below runs once per path, through the instantiation near the
// end of the file.
class PlantCheckTest : public ::testing::TestWithParam<Path>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the name is fixed here; each test makes the file itself, with makePlantFile or
        // runOnFile.
        path = dir.filePath("plant.db");
    }

    // Checks the file through the parameter's path; the check's result.
    bool check(CheckLines& out)
    {
        DbSession session;
        // The embedded path names the file as the database. The ODBC path puts the file and the
        // extension's path into a driver string, so the same file is reached through both paths.
        if (GetParam() == Path::Embedded) {
            session.setServerName("sqlite");
            session.setDatabaseName(path);
            // ASSERT cannot be used in a function that returns bool. The comma expression records
            // a non-fatal failure and returns false, and the caller's EXPECT then fails as well.
            if (const Result<> opened = session.Connect(); !opened)
                return ADD_FAILURE() << opened.error().toStdString(), false;
        } else if (const Result<> opened = session.ConnectOdbc(
                       QStringLiteral("DRIVER={SQLite3};Database=%1;LoadExt=%2;")
                           .arg(path, QStringLiteral(ROLLCHECK_SQLITE_DIALECT_EXT)));
                   !opened) {
            return ADD_FAILURE() << opened.error().toStdString(), false;
        }
        // The check writes its lines into out through report(); the bool it returns is what the
        // tests compare. The other tests call checkDatabase with the session alone.
        PlantCheck plant(out.report());
        return plant.checkDatabase(session, "Sup3r-Secret");
    }

    QTemporaryDir dir;
    QString path;
};

TEST_P(PlantCheckTest, AFullPlantPassesEveryItemAndKeepsItsContent)
{
    // A plant that already holds one recorded roll, so the full pass also covers a check table
    // that is not empty.
    ASSERT_TRUE(makePlantFile(path, {RecordedRoll}));
    // The digest taken before and after shows that the insert and delete statements the check
    // tries leave no trace in the file.
    const QByteArray before = contentDigest(path);
    CheckLines out;
    EXPECT_TRUE(check(out)) << out.text().toStdString();
    QStringList items;
    for (const CheckLine& line : out.lines)
        items << line.item;
    // The embedded file's journal mode has a line of its own, after the clock.
    QStringList expected = AllItems;
    // The embedded case expects "journal mode" at index 1, right after "server clock".
    if (GetParam() == Path::Embedded)
        expected.insert(1, "journal mode");
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(out.failedItems().isEmpty()) << out.text().toStdString();
    EXPECT_EQ(contentDigest(path), before);
}

TEST_P(PlantCheckTest, NamesWhatAPlantLacksAndWritesNothing)
{
    const QString insertItem = "statement check row insert (rolled back)";
    const QString deleteItem = "statement load delete (rolled back)";
    const QString indexItem = "unique index on MK_CHK_ROLLNUM.ROLL_NUM";
    const struct {
        const char* name;
        QStringList statements;
        QStringList failed;
        const char* detail; // in the first failed line
    } cases[] = {
        {"no unique index", {CheckTableWithoutIndex}, {indexItem}, RollNumberIndexStatement},
        {"unique only with the date",
         {CheckTableWithoutIndex,
          "CREATE UNIQUE INDEX UX_TWO ON MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE)"},
         {indexItem},
         RollNumberIndexStatement},
        {"unique for some rows only",
         {CheckTableWithoutIndex,
          "CREATE UNIQUE INDEX UX_PART ON MK_CHK_ROLLNUM (ROLL_NUM) WHERE CHK_DATE > '2024'"},
         {indexItem},
         RollNumberIndexStatement},
        {"rolls recorded twice",
         {CheckTableWithoutIndex, RecordedRoll, RecordedRoll},
         {indexItem},
         "1 roll number is recorded more than once"},
        {"the index made as the check says",
         {CheckTableWithoutIndex, RollNumberIndexStatement},
         {},
         ""},
        {"a roll column missing",
         {"ALTER TABLE MK_JSTYLE DROP COLUMN STYLE_NO"},
         {"column MK_JSTYLE.STYLE_NO", "statement roll lookup", "statement roll detail"},
         "the roll lookup"},
        {"a check column missing",
         {"ALTER TABLE MK_CHK_ROLLNUM DROP COLUMN CHULHA_CHK"},
         {"column MK_CHK_ROLLNUM.CHULHA_CHK", insertItem},
         "recording the checked rolls"},
        {"the test roll recorded",
         {"INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM) VALUES ('0000000000000')"},
         {insertItem, deleteItem},
         "not tried"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file, so one case's dropped column or extra index cannot
        // carry into the next.
        QFile::remove(path);
        ASSERT_TRUE(makePlantFile(path));
        ASSERT_TRUE(runOnFile(path, c.statements));
        const QByteArray before = contentDigest(path);
        CheckLines out;
        // The check's result is true only when no item failed. That holds for "the index made as
        // the check says", whose failed list is empty.
        EXPECT_EQ(check(out), c.failed.isEmpty());
        EXPECT_EQ(out.failedItems(), c.failed) << out.text().toStdString();
        if (!c.failed.isEmpty()) {
            // Only the first failed item's detail is checked. For example, without STYLE_NO the
            // column line comes first and names "the roll lookup"; the two statement lines follow
            // it.
            const CheckLine* first = out.find(c.failed.first());
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(first->detail.contains(QLatin1StringView(c.detail)))
                << first->detail.toStdString();
        }
        EXPECT_EQ(contentDigest(path), before);
    }
}

// The check puts a plant file made in rollback-journal mode in WAL mode, as
// the station does, and says so; a file another program holds in a
// transaction stays as it is, and the line says why and what to do.
TEST(PlantCheckJournalMode, SetsWalModeOrSaysWhyItCannot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    const auto journalLine = [&] {
        CheckLines out;
        DbSession session;
        session.setServerName("sqlite");
        session.setDatabaseName(path);
        if (const Result<> opened = session.Connect(); !opened)
            return ADD_FAILURE() << opened.error().toStdString(), CheckLine{};
        PlantCheck(out.report()).checkDatabase(session);
        const CheckLine* line = out.find("journal mode");
        return line ? *line : CheckLine{false, "no journal mode line", out.text()};
    };

    // A second connection opens a transaction and reads, so it holds a shared lock for as long as
    // the transaction is open. Switching the file to WAL needs that lock gone.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM MK_DAYMAKE", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The busy timeout is a process-wide setting. It is lowered so the locked attempt gives up
    // after 100 ms, and the saved value is put back at once so later checks wait as usual.
    const int wait = sqlitedialect::busyTimeoutMs();
    sqlitedialect::setBusyTimeoutMs(100);
    const CheckLine held = journalLine();
    sqlitedialect::setBusyTimeoutMs(wait);
    // The transaction is ended and the connection closed before the next call, so that call can
    // put the file in WAL mode.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_FALSE(held.ok);
    EXPECT_TRUE(held.detail.startsWith("delete: WAL cannot be used here: another program holds "
                                       "the file in a transaction (database is locked)"))
        << held.detail.toStdString();

    // The first unlocked run switches the file and names the mode it found. The run after it finds
    // WAL already in place and reports plain "wal".
    const CheckLine set = journalLine();
    EXPECT_TRUE(set.ok) << set.detail.toStdString();
    EXPECT_EQ(set.detail, "wal (set now; the file was in delete mode)");
    const CheckLine again = journalLine();
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.detail, "wal");
}

// The name generator gives the instances the suffixes Embedded and Odbc instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothPaths, PlantCheckTest, ::testing::Values(Path::Embedded, Path::Odbc),
                         [](const auto& info) {
                             return info.param == Path::Embedded ? "Embedded" : "Odbc";
                         });

// A plant made of exactly the listed tables and columns.
QStringList listedPlant(const QString& without = {})
{
    // One CREATE TABLE per station table, with untyped columns and nothing beyond the listed ones.
    // The omitted "TABLE.COLUMN", if any, is left out. The unique index is added unless ROLL_NUM
    // itself is omitted, since the index is built on that column; the empty default omits nothing.
    QStringList statements;
    for (const PlantTable& table : stationTables()) {
        QStringList columns;
        for (const QString& column : table.columns)
            if (table.name + u'.' + column != without)
                columns << column;
        statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(", "));
    }
    if (without != QStringLiteral("MK_CHK_ROLLNUM.ROLL_NUM"))
        statements << QLatin1StringView(RollNumberIndexStatement);
    return statements;
}

TEST(PlantRequirements, TheListedColumnsAreWhatTheStatementsNeed)
{
    QTemporaryDir dir;
    // The file is removed before and after each use, so every plant holds only the statements
    // given. Its lines go into the caller's out.
    const auto checkPlant = [&](const QStringList& statements, CheckLines& out) {
        const QString path = dir.filePath(QStringLiteral("plant-%1.db").arg(out.lines.size()));
        QFile::remove(path);
        EXPECT_TRUE(runOnFile(path, statements));
        DbSession session;
        session.setServerName("sqlite");
        session.setDatabaseName(path);
        EXPECT_TRUE(succeeded(session.Connect()));
        PlantCheck(out.report()).checkDatabase(session);
        QFile::remove(path);
    };
    // Enough: every statement runs on a plant with nothing but these columns.
    CheckLines complete;
    checkPlant(listedPlant(), complete);
    // The listed columns suffice: a plant with only those columns fails no item at all.
    EXPECT_TRUE(complete.failedItems().isEmpty()) << complete.text().toStdString();

    // Needed: without any one of them, the column's line and a statement fail.
    for (const PlantTable& table : stationTables())
        for (const QString& column : table.columns) {
            const QString name = table.name + u'.' + column;
            SCOPED_TRACE(name.toStdString());
            CheckLines out;
            // Omitting any one listed column must fail both that column's line and at least one
            // statement line. A column no statement needs would fail this.
            checkPlant(listedPlant(name), out);
            const QStringList failed = out.failedItems();
            EXPECT_TRUE(failed.contains(QStringLiteral("column ") + name))
                << out.text().toStdString();
            EXPECT_FALSE(failed.filter(QRegularExpression("^statement ")).isEmpty())
                << out.text().toStdString();
        }
}

TEST(PlantCheckClock, TellsTheServersClockAgainstThisMachines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    TdsServer server(path);
    ASSERT_TRUE(server.started()) << server.errorText().toStdString();
    // The machine clock is fixed and the server's clock is set relative to it, so each difference
    // is exact. For example, -600 gives 05:50:00 and "600 s behind".
    const QDateTime machine(QDate(2024, 3, 1), QTime(6, 0, 0));
    const struct {
        int serverAhead;
        const char* detail;
    } cases[] = {
        {0, "2024-03-01 06:00:00, the same as this machine's ("},
        {30, "2024-03-01 06:00:30, 30 s ahead of this machine's ("},
        {-600, "2024-03-01 05:50:00, 600 s behind this machine's (the station files rolls by "
               "the server's clock"},
    };
    for (const auto& c : cases) {
        // The server takes its time as text through its "clock" command and answers "ok".
        const QString at = machine.addSecs(c.serverAhead).toString("yyyy-MM-dd HH:mm:ss");
        ASSERT_EQ(server.command(QStringLiteral("clock ") + at), QStringLiteral("ok"));
        DbSession session;
        // Points the session at the test server, which serves the plant file.
        server.configure(session);
        ASSERT_TRUE(session.Connect());
        CheckLines out;
        PlantCheck plant(out.report());
        plant.setMachineClock([&] { return machine; });
        plant.checkDatabase(session);
        const CheckLine* clock = out.find("server clock");
        ASSERT_NE(clock, nullptr);
        // Even 600 s behind leaves the line ok. Only the detail changes, and when the server is
        // behind it adds the note about filing rolls by the server's clock.
        EXPECT_TRUE(clock->ok);
        EXPECT_TRUE(clock->detail.startsWith(QLatin1StringView(c.detail)))
            << clock->detail.toStdString();
    }
}

TEST(PlantCheckClock, TheEmbeddedEngineReadsThisMachinesOwnClock)
{
    // Its GETDATE() is this machine's clock: read a moment apart, the two
    // would only ever differ by the second that passed between them.
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    DbSession session;
    session.setServerName("sqlite");
    session.setDatabaseName(path);
    ASSERT_TRUE(session.Connect());
    CheckLines out;
    PlantCheck plant(out.report());
    // The machine clock is set one second early, so the embedded clock can only read later than
    // it, never earlier. A detail saying "behind" would mean the comparison was made after all.
    plant.setMachineClock([] { return QDateTime::currentDateTime().addSecs(-1); });
    plant.checkDatabase(session);
    const CheckLine* clock = out.find("server clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->ok);
    EXPECT_TRUE(clock->detail.contains(QLatin1StringView("this machine's own clock")))
        << clock->detail.toStdString();
    EXPECT_FALSE(clock->detail.contains(QLatin1StringView("behind")))
        << clock->detail.toStdString();
}

TEST(PlantCheckWrites, NeverTriedOutsideATransaction)
{
    // Another station holds the write lock: no transaction can be opened,
    // so the writes are not tried at all.
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    const QByteArray before = contentDigest(path);
    const int wait = sqlitedialect::busyTimeoutMs();
    // With no busy wait, the locked attempts fail at once instead of waiting.
    sqlitedialect::setBusyTimeoutMs(0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock right away. The check can then open no transaction of
    // its own, and it cannot switch the journal mode either.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    CheckLines out;
    {
        DbSession session;
        session.setServerName("sqlite");
        session.setDatabaseName(path);
        ASSERT_TRUE(session.Connect());
        EXPECT_FALSE(PlantCheck(out.report()).checkDatabase(session));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    sqlitedialect::setBusyTimeoutMs(wait);
    // The lock also keeps the file from being put in WAL mode.
    EXPECT_EQ(out.failedItems(),
              QStringList({"journal mode", "statement check row insert (rolled back)",
                           "statement load delete (rolled back)"}))
        << out.text().toStdString();
    EXPECT_TRUE(out.find("statement load delete (rolled back)")
                    ->detail.startsWith("no transaction could be opened"));
    EXPECT_EQ(contentDigest(path), before);
}

// The station reads its configuration and rollcheck.ini as its own user: run
// as root, the check decides for that user what the kernel will. Root reads
// every file, so the station's user here is nobody.
class ConfigurationAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only root can give files to another user and test access for that user. Without root, or
        // without a user named nobody, the tests are skipped.
        if (geteuid() != 0)
            GTEST_SKIP() << "checks for another user only as root";
        const struct passwd* entry = getpwnam("nobody");
        if (!entry)
            GTEST_SKIP() << "no user nobody on this machine";
        nobody = entry->pw_uid;
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(QLatin1StringView(ConfigFileName));
        settings = dir.filePath("rollcheck.ini");
        // A configuration for the embedded engine, written once per test. Each case then changes
        // only its modes and owners.
        const ConfigRecord record{"sqlite", "station", "pw", "plant.db", "K10SK-7"};
        ASSERT_TRUE(WriteConfigFile(config, LayOutConfigFile(record).value()).ok());
        // The station's user is read from the environment. The old value is saved here, and
        // TearDown puts it back.
        oldUser = qgetenv("ROLLCHECK_STATION_USER");
        qputenv("ROLLCHECK_STATION_USER", "nobody");
    }
    void TearDown() override { qputenv("ROLLCHECK_STATION_USER", oldUser); }

    // chmod first, then chown. The group, passed as gid_t(-1), stays as it is. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT only leaves this helper.
    static void set(const QString& path, mode_t mode, uid_t owner)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0);
    }

    QTemporaryDir dir;
    QString config, settings;
    uid_t nobody = 0;
    QByteArray oldUser;
};

TEST_F(ConfigurationAccess, AFileTheStationsUserCannotReadFailsWithItsRemedy)
{
    // Owners are coded 0 for root and 1 for nobody, and an ini mode of 0 means no rollcheck.ini is
    // written. CONFIG and DIR in the expected text are replaced with the real paths. For example,
    // a 0600 configuration owned by root fails and calls for chown nobody: CONFIG.
    const struct {
        const char* name;
        mode_t folder;
        uid_t folderOwner; // 1: nobody
        mode_t file;
        uid_t fileOwner;
        mode_t ini; // 0: no rollcheck.ini
        uid_t iniOwner;
        QString failed; // the access line's detail holds it all; empty: no access line
        QString okTail; // what the configuration's ok line ends with
    } cases[] = {
        {"written_by_root_and_kept", 0755, 0, 0600, 0, 0, 0,
         "(read); the station would end at start with status 6 and not be started again; let "
         "the user read them: chown nobody: CONFIG && chmod 0600 CONFIG",
         ""},
        {"given_to_the_user", 0755, 0, 0600, 1, 0, 0, "",
         "; readable for nobody (the station's user)"},
        {"the_users_but_without_read", 0755, 0, 0200, 1, 0, 0,
         "not for nobody (the station's user): CONFIG (read); the station would end at start "
         "with status 6 and not be started again; let the user read them: chmod 0600 CONFIG",
         ""},
        {"settings_only_root_reads", 0755, 0, 0600, 1, 0600, 0,
         "not for nobody (the station's user): DIR/rollcheck.ini (read); the station would run "
         "on its defaults, not on the settings written there; let the user read them: chmod "
         "a+r DIR/rollcheck.ini",
         ""},
        {"settings_readable", 0755, 0, 0600, 1, 0644, 0, "",
         "; it and rollcheck.ini readable for nobody (the station's user)"},
        {"a_folder_the_user_cannot_enter", 0700, 0, 0600, 1, 0644, 0,
         "not for nobody (the station's user): the folder DIR (search); the station would end "
         "at start with status 6 and not be started again; let the user read them: chmod a+x "
         "DIR",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so an earlier case's rollcheck.ini cannot stay behind for a case that
        // writes none.
        QFile::remove(settings);
        if (c.ini) {
            QFile ini(settings);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[print]\n");
            ini.close();
            ASSERT_NO_FATAL_FAILURE(set(settings, c.ini, c.iniOwner ? nobody : 0));
        }
        // A folder of mode 0700 owned by root leaves nobody unable to search it. That fails the
        // access line even though the file itself is nobody's to read.
        ASSERT_NO_FATAL_FAILURE(set(dir.path(), c.folder, c.folderOwner ? nobody : 0));
        ASSERT_NO_FATAL_FAILURE(set(config, c.file, c.fileOwner ? nobody : 0));
        const auto expand = [&](QString text) {
            return text.replace("CONFIG", config).replace("DIR", dir.path());
        };

        CheckLines out;
        PlantCheck check(out.report());
        // Root reads the file whatever its mode: the settings are there.
        ASSERT_TRUE(check.readSettings(config).ok()) << out.text().toStdString();
        const CheckLine* line = out.find("configuration " + config);
        ASSERT_NE(line, nullptr) << out.text().toStdString();
        EXPECT_TRUE(line->ok);
        const CheckLine* access = out.find("configuration access");
        if (c.failed.isEmpty()) {
            EXPECT_EQ(access, nullptr) << out.text().toStdString();
            EXPECT_TRUE(line->detail.endsWith(c.okTail)) << line->detail.toStdString();
        } else {
            ASSERT_NE(access, nullptr) << out.text().toStdString();
            EXPECT_FALSE(access->ok);
            EXPECT_TRUE(access->detail.contains(expand(c.failed))) << access->detail.toStdString();
            // When access fails, the configuration line stays ok but makes no claim that the file
            // is readable.
            EXPECT_FALSE(line->detail.contains("readable")) << line->detail.toStdString();
        }
    }
}

TEST_F(ConfigurationAccess, AStationUserThisMachineLacksIsAWarning)
{
    // Overrides SetUp's value for this test only; TearDown restores the saved one.
    qputenv("ROLLCHECK_STATION_USER", "no-such-station-user");
    CheckLines out;
    PlantCheck check(out.report());
    ASSERT_TRUE(check.readSettings(config).ok());
    const CheckLine* access = out.find("configuration access");
    ASSERT_NE(access, nullptr) << out.text().toStdString();
    // A user unknown on this machine yields a line that is ok with its warning flag set, so
    // nothing fails.
    EXPECT_TRUE(access->ok && access->warning);
    EXPECT_TRUE(access->detail.startsWith("the station's user no-such-station-user does not exist"))
        << access->detail.toStdString();
    EXPECT_TRUE(out.failedItems().isEmpty()) << out.text().toStdString();
}

} // namespace
