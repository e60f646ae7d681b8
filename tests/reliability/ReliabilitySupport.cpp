/*
 * Drives the station driver process and prepares the plant files it works on for the reliability
 * tests. PlantFolder seeds an SQLite plant file and its configuration in a folder, and gives the
 * environment that points the station at that folder. StationProcess runs the driver in that
 * environment and talks to it one line at a time: a command goes in on stdin and a one-line answer
 * comes back on stdout, while stderr piles up as the log. queryRows reads the file through its own
 * connection, and the integrity, journal and digest checks are built on it. recordFigure collects
 * the run's measurements, and FigureSummary prints them again after the last test.
 */
#include "tests/reliability/ReliabilitySupport.h"

#include "config/ConfigWriter.h"
#include "tests/db/DbTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{

QStringList& figures()
{
    // Function-local static: built on first use, so recordFigure can add to it from any test, and
    // the summary can read it at teardown.
    static QStringList list;
    return list;
}

// Prints the figures of the whole run once every test has finished.
class FigureSummary : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (figures().isEmpty())
            return;
        std::printf("\n== reliability figures ==\n");
        for (const QString& line : figures())
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
};
// gtest takes ownership of the environment and calls its TearDown once, after all tests have run.
const auto* const g_summary = ::testing::AddGlobalTestEnvironment(new FigureSummary);

// Runs statements on a plant file through its own connection.
bool execAll(const QString& database, const QStringList& statements)
{
    sqlite3* db = nullptr;
    // sqlite3_open gives a handle even when it fails, so the close below runs on every path.
    bool ok = sqlite3_open(QFile::encodeName(database).constData(), &db) == SQLITE_OK;
    for (const QString& sql : statements) {
        // Stops at the first failed statement, and the function returns false.
        if (!ok)
            break;
        char* error = nullptr;
        ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return ok;
}

} // namespace

QString binDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ROLLCHECK_BIN_DIR");
    // ROLLCHECK_BIN_DIR, when set and non-empty, overrides the program directory compiled into the
    // tests.
    return fromEnvironment.isEmpty() ? QStringLiteral(ROLLCHECK_PROGRAM_DIR) : fromEnvironment;
}

bool soakRun()
{
    return !qEnvironmentVariableIsEmpty("ROLLCHECK_SOAK");
}

void recordFigure(const QString& name, const QString& value)
{
    const QString line = name + QStringLiteral(": ") + value;
    figures() << line;
    std::printf("figure %s\n", line.toUtf8().constData());
    std::fflush(stdout);
    // Also appends to reliability-figures.txt in the parent of binDir(). If the file cannot be
    // opened, that copy is skipped and nothing fails.
    QFile file(
        QDir(binDir() + QStringLiteral("/..")).filePath(QStringLiteral("reliability-figures.txt")));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

QString rollNumber(int n)
{
    // Thirteen digits from a fixed base: n = 3 gives "1000000000003".
    return QString::number(1000000000000LL + n);
}

PlantFolder::PlantFolder(int rolls, const QString& where, Journal journal)
{
    if (where.isEmpty()) {
        // With no folder given, the files live in a temporary directory that is removed with the
        // QTemporaryDir.
        temp_ = std::make_unique<QTemporaryDir>();
        dir_ = temp_->path();
    } else {
        dir_ = where;
    }
    // One company, one day order and its style, worksheet and pattern. Every roll row below refers
    // to the same date, machine and order.
    QStringList sql = {
        "INSERT INTO TSL15 (CODE, SNAME) VALUES ('C01', 'HANSOL')",
        "INSERT INTO MK_DAY_ORDER (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, COM_CODE, PO_NO, "
        "WS_SERL,"
        " NAME_NO, SMP_NO, BODY_GUBUN) VALUES ('2024-03-01', 'M01', 1, 'D', 'C01', 'PO1', 1, 1, "
        "'S1', 'B')",
        "INSERT INTO MK_JSTYLE (COM_CODE, PO_NO, STYLE_NO) VALUES ('C01', 'PO1', 'ST-1')",
        "INSERT INTO MK_WORKSHEET (COM_CODE, PO_NO, WS_SERL, WS_NAME, YARN_GUBUN, TG_CODE, TF_CODE,"
        " TFS_CODE) VALUES ('C01', 'PO1', 1, 'JERSEY', 'CM', 'TG01', 'TF01', 'TFS01')",
        "INSERT INTO MK_WS_PATTERN (COM_CODE, PO_NO, WS_SERL, NAME_NO, GUBUN_NAME, LL_F, LL_B, "
        "LL_T)"
        " VALUES ('C01', 'PO1', 1, 1, 'BLACK', 12.5, 11, 0)",
        "BEGIN",
    };
    // BEGIN before these and COMMIT after put the workers W1 to W8 and all the rolls into one
    // transaction.
    for (int w = 1; w <= 8; ++w)
        sql << QStringLiteral("INSERT INTO TCFUSER (EMP_CODE, EMP_KNAME, TEAM_CODE, USE_OX) "
                              "VALUES ('W%1', 'Worker %1', '2060', '0')")
                   .arg(w);
    for (int n = 1; n <= rolls; ++n)
        sql << QStringLiteral(
                   "INSERT INTO MK_DAYMAKE (ROLL_NUM, JOB_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN,"
                   " LOT_NO, WEIGHT, BAD_KG, ADD_KG) VALUES ('%1', '2024-03-01', 'M01', 1, 'D',"
                   " 'LOT-A', 25, 1, 2)")
                   .arg(rollNumber(n));
    sql << QStringLiteral("COMMIT");
    EXPECT_TRUE(makePlantFile(databasePath()));
    // Added after COMMIT, because SQLite does not switch into WAL inside an open transaction.
    if (journal == Journal::Wal)
        sql << QStringLiteral("PRAGMA journal_mode=WAL");
    // The statements are built first and then run on the file that makePlantFile has just made.
    EXPECT_TRUE(execAll(databasePath(), sql));
    writeConfig();
}

QString PlantFolder::path(const QString& name) const
{
    // An empty name gives the folder itself.
    return name.isEmpty() ? dir_ : QDir(dir_).filePath(name);
}

void PlantFolder::writeConfig(const QString& password, const QString& server,
                              const QString& exitPassword)
{
    const ConfigRecord record{server, QStringLiteral("station"), password,
                              QStringLiteral("plant.db"), exitPassword};
    const Result<QByteArray> text = LayOutConfigFile(record);
    // A failed ASSERT returns from this void function, so no file is written.
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    ASSERT_TRUE(WriteConfigFile(path(QStringLiteral("TALVIX_VIET.DAT")), text.value()).ok());
}

QProcessEnvironment PlantFolder::environment(const QString& runtimeDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir().mkpath(runtimeDir);
    // The runtime directory is made owner-only, as the XDG rules ask of a runtime directory.
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // The system directory and ODBCSYSINI both point at the plant folder, and FREETDSCONF points
    // at freetds.conf inside it.
    env.insert(QStringLiteral("STATION_SYSTEM_DIR"), dir_);
    env.insert(QStringLiteral("ODBCSYSINI"), dir_);
    env.insert(QStringLiteral("FREETDSCONF"), path(QStringLiteral("freetds.conf")));
    return env;
}

QStringList queryRows(const QString& database, const QString& sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    // Read-write without SQLITE_OPEN_CREATE: a missing file gives the single row "cannot open" and
    // is not created.
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    // Waits up to ten seconds on a lock held by a running station instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is prepared and run.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                cells << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c))
                               : QStringLiteral("<null>"));
            }
            // Cells are joined with '|' and NULL becomes "<null>". A row (1, NULL) reads
            // "1|<null>".
            rows << cells.join(u'|');
        }
    } else {
        rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

QString journalModeOf(const QString& database)
{
    // A connection learns that a file is in WAL mode when it first reads it.
    const QStringList rows =
        queryRows(database, QStringLiteral("SELECT journal_mode FROM pragma_journal_mode, "
                                           "(SELECT COUNT(*) FROM sqlite_master)"));
    // The subquery on sqlite_master forces that first read, so the mode reported is the file's
    // own.
    return rows.join(u'\n');
}

QString integrityOf(const QString& database)
{
    return queryRows(database, QStringLiteral("PRAGMA integrity_check")).join(u'\n');
}

QString digestOf(const QString& database, const QStringList& skipTables)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList tables = queryRows(
        database,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    // Each table adds its name and then its rows in rowid order, with the rowid quoted as the
    // first cell. Equal contents therefore give equal digests even when rowids are reused in
    // another order.
    for (const QString& table : tables) {
        if (skipTables.contains(table))
            continue;
        hash.addData(table.toUtf8() + '\n');
        for (const QString& row : queryRows(
                 database,
                 QStringLiteral("SELECT quote(rowid), * FROM \"%1\" ORDER BY rowid").arg(table)))
            hash.addData(row.toUtf8() + '\n');
    }
    // The schema text of every object is hashed, including that of skipped tables.
    hash.addData(queryRows(database, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"))
                     .join(u'\n')
                     .toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

StationProcess::StationProcess(const PlantFolder& folder, const QString& runtimeDir,
                               const QStringList& args)
{
    process_.setProcessEnvironment(folder.environment(runtimeDir));
    process_.start(binDir() + QStringLiteral("/rollcheck-station-driver"), args);
    if (!process_.waitForStarted(30000))
        return;
    // The driver's first line must be "ready"; any other line, or none, leaves the station not
    // ready.
    ready_ = reply() == QLatin1String("ready");
}

StationProcess::~StationProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

void StationProcess::send(const QString& verb, const QString& arg)
{
    QByteArray line = verb.toUtf8();
    // A null arg sends the verb alone. An empty but non-null arg still adds the space. "T-77" goes
    // out as "truck T-77", while a space inside the argument would be sent as %20.
    if (!arg.isNull())
        line += ' ' + QUrl::toPercentEncoding(arg);
    process_.write(line + '\n');
    // QProcess keeps what is written until its event loop or a wait runs:
    // hand it to the station now, so every station works at the same time.
    while (process_.bytesToWrite() > 0 && process_.waitForBytesWritten(30000)) {
    }
}

QString StationProcess::reply(int boundMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // stderr is drained on every pass, so the log keeps up while the code waits for an answer.
        err_ += process_.readAllStandardError();
        const qsizetype end = out_.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(out_.left(end));
            // Whatever follows the newline stays in out_ for the next reply.
            out_.remove(0, end + 1);
            return line;
        }
        if (process_.state() == QProcess::NotRunning || waited.elapsed() > boundMs) {
            // After the process stops or the bound passes, stdout is read one last time. A full
            // line there is still returned, otherwise the result is an empty string.
            out_ += process_.readAllStandardOutput();
            if (out_.indexOf('\n') >= 0)
                continue;
            return {};
        }
        if (process_.waitForReadyRead(100) || process_.bytesAvailable())
            out_ += process_.readAllStandardOutput();
    }
}

QString StationProcess::command(const QString& verb, const QString& arg, int boundMs)
{
    send(verb, arg);
    return reply(boundMs);
}

int StationProcess::finish(int boundMs)
{
    // Closing stdin lets the driver see end of input. A timeout or a crash gives -1.
    process_.closeWriteChannel();
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(boundMs))
        return -1;
    err_ += process_.readAllStandardError();
    out_ += process_.readAllStandardOutput();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void StationProcess::kill()
{
    process_.kill();
    process_.waitForFinished(10000);
    // Keeps whatever the driver wrote to stderr before it was killed, so log() still shows it.
    err_ += process_.readAllStandardError();
}

QString StationProcess::log()
{
    // The log is cumulative: each call adds new stderr to what was read before.
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
}
