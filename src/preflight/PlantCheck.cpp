/*
 * Checks, item by item, that a station could work against its plant database: the configuration
 * and its readability for the station's user, the connection, the server clock, the journal mode,
 * each table's columns, the unique index on roll numbers, and every read and write statement. Each
 * finding reaches report_ as a CheckLine. ok and warned leave allOk_ alone, and failed clears it.
 * run drives the whole sequence and stops early when the settings cannot be read or no session
 * opens. checkDatabase starts its own count on an open session. Statements are tried with the
 * probe values, writes only inside a transaction that is rolled back, and server error texts pass
 * through masked so the login's password is replaced before they are shown.
 */
#include "preflight/PlantCheck.h"

#include "config/ConfigFile.h"
#include "config/PlantSession.h"
#include "config/StationSettings.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/DbTransaction.h"
#include "db/OdbcDriver.h"
#include "db/ServerAddress.h"
#include "db/ServerHandshake.h"
#include "preflight/PlantRequirements.h"
#include "rules/RollStatements.h"
#include "rules/RosterText.h"
#include "rules/ShiftRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Values the statements are tried with: no roll, load or team of the plant
// has them, so the reads find nothing and the writes touch no real row.
const QString ProbeRoll = QStringLiteral("0000000000000");
const QString ProbeDate = QStringLiteral("1900/01/01");
const QString ProbeTruck = QStringLiteral("0");
const QString ProbeWorker = QStringLiteral("0");
const QString ProbeTeam = QStringLiteral("0");

// The server's clock, as the station reads it (db/ServerDate.cpp).
const QString ClockQuery = QStringLiteral(" SELECT GETDATE() ");

// Unique indexes of the check table on ROLL_NUM alone, whole (not filtered).
const QString SqlServerIndexQuery =
    QStringLiteral("SELECT I.name FROM sys.indexes I\r\n"
                   "WHERE I.object_id = OBJECT_ID('MK_CHK_ROLLNUM') AND I.is_unique = 1\r\n"
                   "  AND I.has_filter = 0 AND I.is_disabled = 0\r\n"
                   "  AND (SELECT COUNT(*) FROM sys.index_columns K\r\n"
                   "       WHERE K.object_id = I.object_id AND K.index_id = I.index_id\r\n"
                   "         AND K.is_included_column = 0) = 1\r\n"
                   "  AND EXISTS (SELECT 1 FROM sys.index_columns K\r\n"
                   "              JOIN sys.columns C ON C.object_id = K.object_id AND C.column_id "
                   "= K.column_id\r\n"
                   "              WHERE K.object_id = I.object_id AND K.index_id = I.index_id\r\n"
                   "                AND K.is_included_column = 0 AND UPPER(C.name) = 'ROLL_NUM')");
const QString SqliteIndexQuery =
    QStringLiteral("SELECT L.name FROM pragma_index_list('MK_CHK_ROLLNUM') L\r\n"
                   "WHERE L.\"unique\" = 1 AND L.partial = 0\r\n"
                   "  AND (SELECT COUNT(*) FROM pragma_index_info(L.name)) = 1\r\n"
                   "  AND (SELECT UPPER(name) FROM pragma_index_info(L.name)) = 'ROLL_NUM'");
// Roll numbers recorded more than once: a unique index cannot be made over them.
const QString RepeatedRollsQuery =
    QStringLiteral("SELECT COUNT(*) FROM (SELECT ROLL_NUM FROM MK_CHK_ROLLNUM\r\n"
                   "GROUP BY ROLL_NUM HAVING COUNT(*) > 1) R");

// Below 10 ms the time keeps one decimal, so 3,456,000 ns gives "3.5 ms". From 10 ms on it is
// rounded half up to whole milliseconds, so 12,600,000 ns gives 12.6 + 0.5 and "13 ms".
QString millis(qint64 nanoseconds)
{
    const double ms = double(nanoseconds) / 1e6;
    return ms < 10 ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1)
                   : QStringLiteral("%1 ms").arg(qint64(ms + 0.5));
}

// A statement run with its round-trip time, and why it failed.
struct Timed {
    bool ok = false;
    QString time;
    QString error;
};

Timed timed(const Result<>& ran, const QElapsedTimer& timer)
{
    // The timer is read only once the statement has returned, so the time covers the whole round
    // trip of OpenQuery or ExecuteSql.
    return {ran.ok(), millis(timer.nsecsElapsed()), ran.error()};
}

Timed query(DbRecordset& rs, const Statement& statement)
{
    QElapsedTimer timer;
    timer.start();
    const Result<> ran = rs.OpenQuery(statement);
    return timed(ran, timer);
}

Timed execute(DbRecordset& rs, const Statement& statement)
{
    QElapsedTimer timer;
    timer.start();
    const Result<> ran = rs.ExecuteSql(statement);
    return timed(ran, timer);
}

QString seconds(qint64 s)
{
    return s == 1 ? QStringLiteral("1 s") : QStringLiteral("%1 s").arg(s);
}

} // namespace

QString checkLineText(const CheckLine& line)
{
    // Each word is padded to eight characters so the items line up. A line with ok false reads
    // FAILED whatever its warning flag, and WARNING shows only on a line that is ok.
    const QString word = !line.ok       ? QStringLiteral("FAILED  ")
                         : line.warning ? QStringLiteral("WARNING ")
                                        : QStringLiteral("ok      ");
    return word + line.item + QStringLiteral(": ") + line.detail;
}

// The machine's clock defaults to the current local time. setMachineClock replaces it, so
// checkClock can be run against a fixed time.
PlantCheck::PlantCheck(Report report)
    : report_(std::move(report)), machineClock_([] { return QDateTime::currentDateTime(); })
{
}

void PlantCheck::setMachineClock(std::function<QDateTime()> clock)
{
    machineClock_ = std::move(clock);
}

void PlantCheck::ok(const QString& item, const QString& detail)
{
    report_({true, item, detail});
}

void PlantCheck::failed(const QString& item, const QString& detail)
{
    allOk_ = false;
    report_({false, item, detail});
}

// A warning is reported with ok true, so it leaves allOk_, and with it the run's result,
// unchanged.
void PlantCheck::warned(const QString& item, const QString& detail)
{
    report_({true, item, detail, true});
}

namespace
{

// Whether the user (uid and groups) may do what `want` asks (4 read, 2 write,
// 1 search) with a file of that status, as the kernel decides it.
bool permits(const struct stat& st, uid_t uid, const std::vector<gid_t>& groups, int want)
{
    // uid 0 is let through without looking at the mode bits. Otherwise exactly one class of bits
    // counts: the owner's when the file is the user's, else the group's when any of the user's
    // groups owns it, else the others'. For example, mode 0640 owned by another user but in one of
    // the groups gives bits 4, so want 6 (read and write) is refused.
    if (uid == 0)
        return true;
    int bits = st.st_mode & 07;
    if (st.st_uid == uid)
        bits = (st.st_mode >> 6) & 07;
    else if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        bits = (st.st_mode >> 3) & 07;
    return (bits & want) == want;
}

bool statOf(const QString& path, struct stat& st)
{
    // stat follows symbolic links, so the mode tested is that of the link's target.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// The station runs as its own user (the unit's User=, rollcheck; another
// with ROLLCHECK_STATION_USER). Run as root, the check decides access for
// that user; run as another user, for the one who runs it.
struct PlantCheck::AccessUser {
    QString name;
    uid_t uid = 0;
    std::vector<gid_t> groups;
    QString whose; // "rollcheck (the station's user)"

    bool may(const QString& path, int want) const
    {
        struct stat st {
        };
        // A path that cannot be stat'ed, such as one that is not there, counts as permitted.
        return !statOf(path, st) || permits(st, uid, groups, want);
    }
    // The first folder on the way to path that this user may not search.
    QString closedFolderTo(const QString& path) const
    {
        // Walks down from the root one component at a time and tests the search bit on each folder
        // before descending. For /etc/rollcheck/x.conf it tests /, /etc and /etc/rollcheck,
        // returns the first one refused, or returns an empty string when all can be searched.
        const QStringList parts = QFileInfo(path).absolutePath().split(u'/', Qt::SkipEmptyParts);
        QString folder = QStringLiteral("/");
        for (const QString& part : parts) {
            if (!may(folder, 1))
                return folder;
            folder = QDir(folder).filePath(part);
        }
        return may(folder, 1) ? QString() : folder;
    }
};

Result<PlantCheck::AccessUser> PlantCheck::accessUser()
{
    AccessUser user;
    user.name = qEnvironmentVariable("ROLLCHECK_STATION_USER", QStringLiteral("rollcheck"));
    user.uid = geteuid();
    // Run as root, the station's user is looked up by name and its groups come from getgrouplist.
    // Run as anyone else, the effective uid, the supplementary groups and the effective gid
    // describe the person running the check.
    if (user.uid == 0) {
        const struct passwd* entry = getpwnam(user.name.toLocal8Bit().constData());
        if (!entry)
            return Result<AccessUser>::failure(
                QStringLiteral("the station's user %1 does not exist on this machine: the "
                               "file's access was not checked for it")
                    .arg(user.name));
        user.uid = entry->pw_uid;
        int count = 64;
        user.groups.resize(count);
        // getgrouplist returns -1 when 64 entries are too few and sets count to the number needed,
        // so the vector is resized and the call is made once more.
        if (getgrouplist(entry->pw_name, entry->pw_gid, user.groups.data(), &count) < 0) {
            user.groups.resize(count);
            getgrouplist(entry->pw_name, entry->pw_gid, user.groups.data(), &count);
        }
        // Trims the vector to the groups actually written, and to none if count came back
        // negative.
        user.groups.resize(std::max(count, 0));
        user.whose = QStringLiteral("%1 (the station's user)").arg(user.name);
    } else {
        const struct passwd* entry = getpwuid(user.uid);
        user.name = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user.uid);
        // getgroups with a size of 0 returns how many supplementary groups there are. The second
        // call fills them, and its result trims the vector, to 0 on an error.
        user.groups.resize(std::max(getgroups(0, nullptr), 0));
        user.groups.resize(std::max(getgroups(int(user.groups.size()), user.groups.data()), 0));
        // The effective gid is added because getgroups need not list it.
        user.groups.push_back(getegid());
        user.whose = QStringLiteral("%1, who runs this check (run it as root to check for the "
                                    "station's user)")
                         .arg(user.name);
    }
    return user;
}

// A file that root may write can still refuse every scan. The file and the
// files WAL keeps beside it must be readable and writable for the station's
// user, and their folder writable (WAL makes them).
void PlantCheck::checkStationAccess(const QString& file)
{
    const QString item = QStringLiteral("file access");
    const QString folder = QFileInfo(file).absolutePath();
    // When the user cannot be determined, access goes unchecked and the run gets only a warning,
    // so this does not fail it.
    const Result<AccessUser> found = accessUser();
    if (!found.ok()) {
        warned(item, found.error());
        return;
    }
    const AccessUser& user = found.value();

    QStringList refused;
    const auto need = [&](const QString& path, int want, const QString& what) {
        if (!user.may(path, want))
            refused << what.arg(path);
    };
    // want 6 is read (4) plus write (2). The folder needs 3, write plus search, so that files can
    // be created and removed in it.
    need(file, 6, QStringLiteral("%1 (read and write)"));
    // The WAL files are there only while a connection has the file open, or
    // after one ended without cleaning up: only those there are named.
    QStringList owned = {file};
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString wal = file + QLatin1StringView(suffix);
        if (!QFileInfo::exists(wal))
            continue;
        need(wal, 6, QStringLiteral("%1 (read and write)"));
        owned << wal;
    }
    need(folder, 3, QStringLiteral("its folder %1 (write, for the WAL files)"));
    owned << folder;
    if (refused.isEmpty()) {
        ok(item, QStringLiteral("readable and writable for %1").arg(user.whose));
        return;
    }
    // The chown advice names the database file, each WAL file that exists and the folder, whether
    // or not each was refused. "user:" with a trailing colon also sets the group to the user's
    // login group.
    failed(item,
           QStringLiteral("not for %1: %2; every scan would fail; give them to the user: "
                          "chown %3: %4")
               .arg(user.whose, refused.join(QStringLiteral(", ")), user.name, owned.join(u' ')));
}

// The station reads the configuration file and rollcheck.ini as its own user:
// a file only root may read passes a check run as root, and the station
// then cannot start (the configuration) or runs without the settings
// written for it (rollcheck.ini). An ok line's detail is what the
// configuration's line adds; a failed or warning line is a line of its own.
CheckLine PlantCheck::configurationAccess(const QString& configPath) const
{
    const QString item = QStringLiteral("configuration access");
    const Result<AccessUser> found = accessUser();
    // Without a user to test for, the line returned is a warning (ok true, warning true), and
    // readSettings reports it on its own.
    if (!found.ok())
        return {true, item, found.error(), true};
    const AccessUser& user = found.value();
    const QString settings =
        QFileInfo(configPath).dir().filePath(QLatin1StringView(StationSettingsFileName));
    const bool hasSettings = QFileInfo::exists(settings);

    QStringList refused, remedies;
    // A folder on the way that cannot be searched hides both files, so it is tested first and
    // chmod a+x on it is offered.
    const QString closed = user.closedFolderTo(configPath);
    if (!closed.isEmpty()) {
        refused << QStringLiteral("the folder %1 (search)").arg(closed);
        remedies << QStringLiteral("chmod a+x %1").arg(closed);
    }
    struct stat st {
    };
    // Only the read bit is tested. A configuration that cannot be stat'ed is not listed as refused
    // here.
    if (statOf(configPath, st) && !permits(st, user.uid, user.groups, 4)) {
        refused << QStringLiteral("%1 (read)").arg(configPath);
        // The file holds the login's password: the station's user alone reads it.
        if (st.st_uid != user.uid)
            remedies << QStringLiteral("chown %1: %2").arg(user.name, configPath);
        remedies << QStringLiteral("chmod 0600 %1").arg(configPath);
    }
    // Taken before rollcheck.ini is tested, so a refused configuration or folder picks the graver
    // consequence, the station not starting, even when rollcheck.ini is refused as well.
    const bool configRefused = !refused.isEmpty();
    // rollcheck.ini is tested only when it exists, and only for reading.
    if (hasSettings && !user.may(settings, 4)) {
        refused << QStringLiteral("%1 (read)").arg(settings);
        remedies << QStringLiteral("chmod a+r %1").arg(settings);
    }
    if (refused.isEmpty())
        return {true, item,
                hasSettings ? QStringLiteral("it and rollcheck.ini readable for %1").arg(user.whose)
                            : QStringLiteral("readable for %1").arg(user.whose)};
    const QString consequence =
        configRefused
            ? QStringLiteral("the station would end at start with status 6 and not be started "
                             "again")
            : QStringLiteral("the station would run on its defaults, not on the settings "
                             "written there");
    // The remedies are joined with && so they can run as one shell line, each only after the one
    // before it succeeded.
    return {false, item,
            QStringLiteral("not for %1: %2; %3; let the user read them: %4")
                .arg(user.whose, refused.join(QStringLiteral(", ")), consequence,
                     remedies.join(QStringLiteral(" && ")))};
}

void PlantCheck::checkExitPassword(const QString& configPath)
{
    // The default is printed in README: anyone who reads it can close the
    // station. The station runs with it, so the check's status stays.
    const Result<QString> record = ReadConfigRecordFrom(configPath);
    // A record that cannot be read gives no line here.
    if (!record.ok())
        return;
    // Field 5 of the record is the exit password. An empty field draws the same warning as the
    // default.
    const QString password = CutConfigField(record.value(), 5);
    if (!password.isEmpty() && password != DefaultExitPassword())
        return;
    warned(QStringLiteral("exit password"),
           QStringLiteral("the default is in force, and README prints it; give this kiosk its "
                          "own with rollcheck-config write --exit-password-file"));
}

QString PlantCheck::masked(const QString& serverText) const
{
    // simplified folds line breaks and runs of whitespace into single spaces, so a multi-line
    // server message stays on one report line. Each occurrence of the password is then replaced,
    // and an empty password skips the replacement.
    QString text = serverText.simplified();
    if (!password_.isEmpty())
        text.replace(password_, QStringLiteral("********"));
    return text;
}

Result<PlantDatabase> PlantCheck::readSettings(const QString& configPath)
{
    const QString item = QStringLiteral("configuration %1").arg(configPath);
    // refuse both reports the failed line and builds the failure, so each early exit is a single
    // return.
    const auto refuse = [&](const QString& detail) {
        failed(item, detail);
        return Result<PlantDatabase>::failure(detail);
    };
    const Result<PlantDatabase> read = ReadPlantDatabase(configPath);
    if (!read.ok())
        return refuse(QStringLiteral("%1; write it with rollcheck-config write").arg(read.error()));
    const PlantDatabase& plant = read.value();
    if (plant.server.isEmpty() || plant.database.isEmpty())
        return refuse(QStringLiteral("names no server or no database; write it anew with "
                                     "rollcheck-config write (and the station's key)"));
    const CheckLine access = configurationAccess(configPath);
    QString detail = QStringLiteral("server %1, login %2, database %3")
                         .arg(plant.server, plant.login, plant.database);
    // A clean access result is appended to the configuration's ok line. A warning or failure
    // becomes a line of its own after it, so once the file was read the configuration itself is
    // always reported ok.
    if (access.ok && !access.warning)
        detail += QStringLiteral("; ") + access.detail;
    ok(item, detail);
    if (access.warning)
        warned(access.item, access.detail);
    else if (!access.ok)
        failed(access.item, access.detail);
    checkExitPassword(configPath);
    return read;
}

bool PlantCheck::run(const QString& configPath)
{
    allOk_ = true;
    const Result<PlantDatabase> settings = readSettings(configPath);
    if (!settings.ok())
        return false;
    const PlantDatabase& plant = settings.value();
    // Kept before any server text is reported, so that masked can hide it from the first error on.
    password_ = plant.password;

    QString where;
    if (plant.embedded()) {
        where = QStringLiteral("embedded database %1").arg(plant.databaseToOpen());
    } else {
        const ServerAddress address = parseServerText(plant.server);
        where = QStringLiteral("server %1 port %2, database %3, login %4, driver %5")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(plant.database, plant.login, installedFreeTdsDriver());
    }
    // A setting the station could not take, with what it uses instead.
    const QString settingsFile =
        QFileInfo(plant.configPath).dir().filePath(QLatin1StringView(StationSettingsFileName));
    for (const QString& problem : StationSettingsProblems(settingsFile))
        warned(QStringLiteral("rollcheck.ini"), problem);
    // Each protection the settings leave out, whether the server is reached or not.
    if (!plant.embedded()) {
        const QString ini =
            QFileInfo(plant.configPath).dir().filePath(QLatin1StringView(StationSettingsFileName));
        for (const QString& warning : ReadDatabaseSettingsFrom(ini).security.warnings())
            warned(QStringLiteral("security"),
                   warning + QStringLiteral(" (rollcheck.ini, [database])"));
    }
    // Opened as the station opens it, with the bounds it keeps.
    DbSession session;
    QElapsedTimer timer;
    timer.start();
    // An error that names a rollcheck.ini [database] setting came from the server's handshake. The
    // advice then points at that setting instead of at the general connection checks.
    if (const Result<> opened = OpenPlantSession(session, plant); !opened) {
        // Where the server's handshake showed why, that and the setting it
        // names are the advice.
        const bool handshakeSaid = opened.error().contains(u"(rollcheck.ini, [database])");
        const QString advice =
            plant.embedded()
                ? QStringLiteral("the file must be a plant database the station's user can write")
            : handshakeSaid
                ? QStringLiteral("mend the server or change the setting named")
                : QStringLiteral("check that the server is up and reachable on that port from "
                                 "this machine, and the login and password (rollcheck-config "
                                 "show; write them anew with rollcheck-config write)");
        failed(QStringLiteral("connection"),
               QStringLiteral("%1: %2; %3").arg(where, masked(opened.error()), advice));
        // Without a session no further check can run.
        return false;
    }
    ok(QStringLiteral("connection"),
       QStringLiteral("%1 (%2)").arg(where, millis(timer.nsecsElapsed())));
    if (!plant.embedded())
        checkHandshake(session, parseServerText(plant.server));
    // For an embedded file, the access result is taken from allOk_ right after checkStationAccess,
    // because checkDatabase resets allOk_ to true and the failure would otherwise not reach the
    // result.
    bool accessOk = true;
    if (plant.embedded()) {
        checkStationAccess(plant.databaseToOpen());
        accessOk = allOk_;
    }
    // checkDatabase counts its own lines afresh.
    const bool databaseOk = checkDatabase(session, plant.password);
    return accessOk && allOk_ && databaseOk;
}

void PlantCheck::checkHandshake(const DbSession& session, const ServerAddress& address)
{
    // What the road to the server was agreed as, seen before the first shift.
    const ServerSecurity& security = session.security();
    // The handshake is always reported ok: its summary shows what was agreed for the reader to
    // judge, and it never fails the run.
    const ServerHandshake handshake = lookAtHandshake(address, security, 10, HandshakeDepth::Tls);
    ok(QStringLiteral("handshake"), handshakeSummary(handshake, security));
}

bool PlantCheck::checkDatabase(DbSession& session, const QString& password)
{
    // Resets allOk_, so the return value reflects only the database checks; run reads allOk_ again
    // after this call.
    allOk_ = true;
    password_ = password;
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    if (!checkClock(rs))
        return false; // a server that does not answer answers nothing else
    checkJournalMode(session);
    // Each table is tested even after another one failed, so a single run names every missing
    // table or column.
    for (const PlantTable& table : stationTables())
        checkTable(rs, table);
    checkRollNumberIndex(rs);
    checkReads(rs);
    checkWrites(rs);
    return allOk_;
}

bool PlantCheck::checkClock(DbRecordset& rs)
{
    const QString item = QStringLiteral("server clock");
    const Timed run = query(rs, Statement(ClockQuery));
    // A failed query or a result without rows leaves the text empty.
    const QString text = run.ok && !rs.IsEOF() ? rs.FieldValue(0) : QString();
    const std::optional<QDateTime> server = parseServerDateTime(text);
    if (!server) {
        // A query that ran but gave no readable date is quoted. A refused query gives the server's
        // error instead.
        failed(item,
               run.ok ? QStringLiteral("the server gave no date and time ('%1')").arg(masked(text))
                      : QStringLiteral("the server does not answer: %1").arg(masked(run.error)));
        return false;
    }
    // The embedded engine's GETDATE() is this machine's clock: two readings a
    // moment apart differ only by the second that passed between them.
    if (rs.onSqlite()) {
        ok(item, QStringLiteral("%1, this machine's own clock (the embedded engine has no server "
                                "clock of its own) (%2)")
                     .arg(server->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), run.time));
        return true;
    }
    // Both as wall-clock times: the server's GETDATE() is its local time.
    const QDateTime now = machineClock_();
    // The machine's local date and time are relabelled as UTC without conversion, so the two sides
    // compare as bare wall-clock times. For example, a server at 10:02:30 and a machine at
    // 10:00:00 give ahead = 150, which is reported as "150 s ahead" with the note added, since 150
    // is over 120.
    const QDateTime machine(now.date(), now.time(), Qt::UTC);
    const qint64 ahead = machine.secsTo(*server);
    QString difference = ahead == 0 ? QStringLiteral("the same as this machine's")
                         : ahead > 0
                             ? QStringLiteral("%1 ahead of this machine's").arg(seconds(ahead))
                             : QStringLiteral("%1 behind this machine's").arg(seconds(-ahead));
    // The work date comes from the server's clock; only the log's times and
    // the caption before the first tick come from this machine's.
    if (std::llabs(ahead) > 120)
        difference += QStringLiteral(" (the station files rolls by the server's clock; set "
                                     "this machine's clock for the log's times)");
    // Any difference is reported ok, not as a failure.
    ok(item,
       QStringLiteral("%1, %2 (%3)")
           .arg(server->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), difference, run.time));
    return true;
}

void PlantCheck::checkJournalMode(const DbSession& session)
{
    // Only the embedded engine has a journal mode to check; a server connection gets no line.
    if (!session.isEmbedded())
        return;
    const QString item = QStringLiteral("journal mode");
    const JournalMode& mode = session.journalMode();
    if (mode.isWal()) {
        // before and now differ when the session switched the file into WAL as it opened it.
        ok(item, mode.before == mode.now ? mode.now
                                         : QStringLiteral("%1 (set now; the file was in %2 mode)")
                                               .arg(mode.now, mode.before));
        return;
    }
    failed(item, QStringLiteral("%1: WAL cannot be used here: %2; until it can, a report or any "
                                "other reader holds up the station's commits, and a scan may "
                                "get the lock answer; keep the file in a folder the station's "
                                "user can write, on a local disk, and check again while no "
                                "other program has it open")
                     .arg(mode.now, mode.whyNotWal));
}

void PlantCheck::checkTable(DbRecordset& rs, const PlantTable& table)
{
    const QString item = QStringLiteral("table %1").arg(table.name);
    // Every column in one question; only when that is refused, one by one to
    // name the missing ones.
    const QString all =
        QStringLiteral("SELECT %1 FROM %2 T WHERE 1 = 0")
            .arg(QStringLiteral("T.") + table.columns.join(QStringLiteral(", T.")), table.name);
    // WHERE 1 = 0 makes the server resolve every column without returning a row. For table X with
    // columns A and B the text is SELECT T.A, T.B FROM X T WHERE 1 = 0.
    const Timed run = query(rs, Statement(all));
    if (run.ok) {
        ok(item, QStringLiteral("%1 (%2)").arg(table.columns.join(QStringLiteral(", ")), run.time));
        return;
    }
    const QString whole = run.error;
    const Timed count =
        query(rs, Statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1 = 0").arg(table.name)));
    // If the table cannot even be counted, the table itself is at fault and no column is probed.
    if (!count.ok) {
        failed(item, QStringLiteral("cannot be read (%1); the station needs it for %2")
                         .arg(masked(count.error), table.usedFor));
        return;
    }
    bool named = false;
    for (const QString& column : table.columns) {
        const Statement probe(
            QStringLiteral("SELECT T.%1 FROM %2 T WHERE 1 = 0").arg(column, table.name));
        const Timed read = query(rs, probe);
        if (read.ok)
            continue;
        named = true;
        failed(QStringLiteral("column %1.%2").arg(table.name, column),
               QStringLiteral("cannot be read (%1); the station needs it for %2")
                   .arg(masked(read.error), table.usedFor));
    }
    // When each column reads alone but not together, no column line was written, so the table gets
    // one line carrying the combined query's error.
    if (!named)
        failed(item, QStringLiteral("its columns cannot be read together (%1)").arg(masked(whole)));
}

void PlantCheck::checkRollNumberIndex(DbRecordset& rs)
{
    const QString item = QStringLiteral("unique index on %1.ROLL_NUM").arg(CheckTableName);
    const Timed run = query(rs, Statement(rs.onSqlite() ? SqliteIndexQuery : SqlServerIndexQuery));
    if (!run.ok) {
        failed(item,
               QStringLiteral("the server's indexes cannot be read (%1)").arg(masked(run.error)));
        return;
    }
    // Any row is a matching index, and the first row's name is reported.
    if (!rs.IsEOF()) {
        ok(item, QStringLiteral("%1 (%2)").arg(rs.FieldValue(0), run.time));
        return;
    }
    QString detail =
        QStringLiteral(
            "missing: without it two stations can record one roll twice; create it on the plant's "
            "server with: %1")
            .arg(QLatin1StringView(RollNumberIndexStatement));
    // If counting the repeated roll numbers fails or gives no row, the advice goes out without the
    // count.
    if (query(rs, Statement(RepeatedRollsQuery)).ok && !rs.IsEOF()) {
        const qint64 repeated = rs.FieldValue(0).toLongLong();
        // A count of 1 reads "1 roll number is", and a count of 3 reads "3 roll numbers are".
        if (repeated > 0)
            detail += QStringLiteral(" (%1 recorded more than once: remove the extra rows "
                                     "first, or the index cannot be made)")
                          .arg(repeated == 1 ? QStringLiteral("1 roll number is")
                                             : QStringLiteral("%1 roll numbers are").arg(repeated));
    }
    failed(item, detail);
}

void PlantCheck::checkReads(DbRecordset& rs)
{
    using namespace RollStatements;
    // Each read is built with the probe values and run for real. Acceptance shows that the server
    // took the text, its tables and its columns; the rows found are not looked at.
    const struct {
        const char* name;
        Statement statement;
    } reads[] = {
        {"worker roster", rosterStatement(ProbeTeam)},
        {"roll lookup", rollExistenceQuery(ProbeRoll)},
        {"roll detail", rollDetailQuery(ProbeRoll)},
        {"load count", checkCountQuery(ProbeDate, ProbeTruck, ProbeWorker)},
        {"recorded roll", checkDuplicateQuery(ProbeRoll)},
    };
    // Each statement is tried even after an earlier one was refused.
    for (const auto& read : reads) {
        const QString item = QStringLiteral("statement %1").arg(QLatin1StringView(read.name));
        const Timed run = query(rs, read.statement);
        if (run.ok)
            ok(item, QStringLiteral("accepted (%1)").arg(run.time));
        else
            failed(item, QStringLiteral("refused: %1").arg(masked(run.error)));
    }
}

void PlantCheck::checkWrites(DbRecordset& rs)
{
    using namespace RollStatements;
    const QString insertItem = QStringLiteral("statement check row insert (rolled back)");
    const QString deleteItem = QStringLiteral("statement load delete (rolled back)");
    // Gives nullopt when the check table cannot be queried or returns no row, and otherwise
    // whether the probe roll number has a row.
    const auto probeRecorded = [&]() -> std::optional<bool> {
        if (!rs.OpenQuery(checkDuplicateQuery(ProbeRoll)) || rs.IsEOF())
            return std::nullopt;
        return rs.FieldValue(0).toLongLong() > 0;
    };
    const auto notTried = [&](const QString& why) {
        failed(insertItem, why + QStringLiteral("; not tried"));
        failed(deleteItem, why + QStringLiteral("; not tried"));
    };
    const std::optional<bool> before = probeRecorded();
    if (!before) {
        notTried(QStringLiteral("the check table cannot be read"));
        return;
    }
    // With the probe roll already recorded, the test after the rollback could not tell a leftover
    // row from it, so nothing is written.
    if (*before) {
        notTried(QStringLiteral("the test roll number %1 is recorded in %2")
                     .arg(ProbeRoll, CheckTableName));
        return;
    }
    // Nothing may be written outside a transaction that is rolled back.
    DbTransaction transaction(rs);
    if (!transaction.began()) {
        notTried(QStringLiteral("no transaction could be opened (%1)")
                     .arg(masked(transaction.began().error())));
        return;
    }
    const Timed insert =
        execute(rs, checkInsertStatement(ProbeRoll, ProbeDate, ProbeTruck, ProbeWorker));
    // The delete is given the same probe date, truck and worker as the insert, inside the same
    // transaction.
    const Timed erase = execute(rs, checkDeleteStatement(ProbeDate, ProbeTruck, ProbeWorker));
    // Rolled back before anything is reported, whichever statements were accepted.
    transaction.rollback();

    if (insert.ok)
        ok(insertItem, QStringLiteral("accepted (%1)").arg(insert.time));
    else
        failed(insertItem, QStringLiteral("refused: %1").arg(masked(insert.error)));
    if (erase.ok)
        ok(deleteItem, QStringLiteral("accepted (%1)").arg(erase.time));
    else
        failed(deleteItem, QStringLiteral("refused: %1").arg(masked(erase.error)));

    // value_or(true) counts a check table that cannot be read after the rollback as a leftover
    // row, so the delete advice is still given.
    if (probeRecorded().value_or(true))
        failed(QStringLiteral("rollback"),
               QStringLiteral("the test row may have stayed; remove it with: DELETE FROM %1 "
                              "WHERE ROLL_NUM = '%2'")
                   .arg(CheckTableName, ProbeRoll));
}
