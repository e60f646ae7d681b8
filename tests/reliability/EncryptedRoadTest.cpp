// The first exchange with the plant's server, as the plant's servers make it:
// every TDS version from SQL Server 7.0 to 2022, each way a server may offer
// encryption, certificates that verify and ones that do not, old TLS. The
// station's settings decide which of them it takes; what it refuses ends the
// start with the reason and the setting that changes it. Then what crosses
// the wire: with encryption nothing readable, with the login's only no password.
#include "config/StationSettings.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "rules/RollStatements.h"
#include "tests/reliability/ServedPlant.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TdsServer.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using E = ServerSecurity::Encryption;

const QString Password = QStringLiteral("bay-3 secret");
const QString BaseRoll = QStringLiteral("2403010000001");

// The station's [database] choices of a case.
struct Settings {
    E encryption = E::Require;
    const char* caFile = "ca"; // "ca": the tests' CA; "system"; "": not verified; else a name
    bool checkHostname = true;
    bool tlsV1 = false;
    const char* tds = "7.4";

    ServerSecurity security() const
    {
        ServerSecurity s;
        s.encryption = encryption;
        const QString ca = QString::fromUtf8(caFile);
        s.caFile = ca == u"ca" ? TdsServer::caFile()
                   : ca.isEmpty() || ca == u"system"
                       ? ca
                       : QDir(TdsServer::certificatesDir()).filePath(ca + QStringLiteral(".pem"));
        s.checkHostname = checkHostname;
        s.enableTlsV1 = tlsV1;
        s.tdsVersion = QString::fromUtf8(tds);
        return s;
    }
    // The same choices as rollcheck.ini's lines.
    QByteArray ini() const
    {
        const ServerSecurity s = security();
        return QStringLiteral("[sound]\nenabled = false\n[database]\nlogin_timeout = 5\n"
                              "statement_timeout = 5\nencryption = %1\nca_file = %2\n"
                              "check_certificate_hostname = %3\nenable_tls_v1 = %4\n"
                              "tds_version = %5\n")
            .arg(ServerSecurity::encryptionWord(s.encryption), s.caFile,
                 s.checkHostname ? QStringLiteral("true") : QStringLiteral("false"),
                 s.enableTlsV1 ? QStringLiteral("true") : QStringLiteral("false"), s.tdsVersion)
            .toUtf8();
    }
};

// How the tests' server is started for a case.
struct Stance {
    const char* version = "7.4";
    const char* encryption = "session"; // none, login, session, force
    const char* certificate = "server"; // server, self-signed, other-name, expired
    const char* tls = "any";            // any, 1.0, 1.2, 1.3
};

TdsServer::Options optionsOf(const Stance& stance)
{
    TdsServer::Options options;
    options.password = Password;
    options.database = QStringLiteral("plant.db");
    options.tdsVersion = QString::fromUtf8(stance.version);
    options.encryption = QString::fromUtf8(stance.encryption);
    options.certificate = QString::fromUtf8(stance.certificate);
    options.tls = QString::fromUtf8(stance.tls);
    return options;
}

// One demo plant for a whole test: the cases only read it.
class EncryptedRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        plant_ = new PlantFolder(0);
        makeDemoPlant(*plant_);
    }
    static void TearDownTestSuite()
    {
        delete plant_;
        plant_ = nullptr;
    }
    static PlantFolder& plant() { return *plant_; }

    // The base roll's detail as the embedded engine reads the same file.
    static QStringList embeddedDetail()
    {
        DbSession session;
        session.setServerName(QStringLiteral("sqlite"));
        session.setDatabaseName(plant().databasePath());
        if (!session.Connect().ok())
            return {QStringLiteral("the embedded engine did not open the plant")};
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        if (!rs.OpenQuery(RollStatements::rollDetailQuery(BaseRoll)).ok() || rs.IsEOF())
            return {QStringLiteral("no detail on the embedded engine")};
        QStringList detail;
        for (int column = 0; column < 8; ++column)
            detail << rs.FieldValue(column);
        return detail;
    }

    static PlantFolder* plant_;
};
PlantFolder* EncryptedRoad::plant_ = nullptr;

struct RoadCase {
    const char* name;
    Stance server;
    Settings station;
    // Taken: the encryption the server's record shows ("none", "login",
    // "session") and the TDS version it spoke. Refused: empty, and what the
    // reason must name.
    const char* encrypted;
    const char* spoke;
    QStringList reason;
};

void expectRoad(const RoadCase& c, const Result<>& opened, DbSession& session, TdsServer& server,
                const QStringList& embeddedDetail)
{
    if (!c.encrypted) {
        EXPECT_FALSE(opened.ok());
        for (const QString& part : c.reason)
            EXPECT_TRUE(opened.error().contains(part))
                << "'" << part.toStdString() << "' in: " << opened.error().toStdString();
        EXPECT_FALSE(opened.error().contains(Password)) << opened.error().toStdString();
        return;
    }
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString() << "\n"
                             << server.errorText().toStdString();
    // The base roll's detail (customer, style, fabric, combination, LOT,
    // weights; varchar, nvarchar and numeric) reads as on the embedded engine.
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const Result<> read = rs.OpenQuery(RollStatements::rollDetailQuery(BaseRoll));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_FALSE(rs.IsEOF());
    QStringList detail;
    for (int column = 0; column < 8; ++column)
        detail << rs.FieldValue(column);
    EXPECT_EQ(detail, embeddedDetail);
    const std::vector<TdsServer::Request> logins =
        server.requests(QStringLiteral("login"), QString());
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.back().encryption, QString::fromUtf8(c.encrypted));
    EXPECT_EQ(logins.back().tdsVersion, QString::fromUtf8(c.spoke));
    if (QLatin1String(c.server.tls) != QLatin1String("any")) {
        EXPECT_EQ(logins.back().tls, QStringLiteral("TLS") + QLatin1String(c.server.tls));
    }
}

// Each case's server started, the station's own session opened to it with
// the case's settings, and what came of it checked.
void walkRoad(const std::vector<RoadCase>& cases, const QString& plantFile,
              const QStringList& embeddedDetail)
{
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2 %3")
                         .arg(QLatin1String(c.name), QLatin1String(c.server.version),
                              QLatin1String(c.server.encryption))
                         .toStdString());
        TdsServer server(plantFile, optionsOf(c.server));
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        DbSession session;
        server.configure(session);
        session.setTimeouts(5, 5);
        session.setSecurity(c.station.security());
        expectRoad(c, session.Connect(), session, server, embeddedDetail);
    }
}

TEST_F(EncryptedRoad, EveryVersionAndStanceTheSettingsAllowIsTakenAndTheRestSayWhy)
{
    const Settings safe;                                          // the station's default, our CA
    const Settings requested{E::Request, "", true, false, "7.4"}; // the named opt-outs
    const Settings off{E::Off, "", true, false, "7.4"};
    const Settings oldServer{E::Off, "", true, false, "7.0"};
    const QStringList noCertificate = {"offers no encryption", "encryption = require"};
    const QStringList loginOnly = {"login only", "encryption = require"};
    std::vector<RoadCase> cases;
    for (const char* version : {"7.1", "7.2", "7.3", "7.4"}) {
        const auto add = [&](const char* stance, const char* name, const Settings& station,
                             const char* encrypted, QStringList reason = {}) {
            cases.push_back({name, {version, stance}, station, encrypted, version, reason});
        };
        add("none", "no_certificate_default", safe, nullptr, noCertificate);
        add("none", "no_certificate_requested", requested, "none");
        add("login", "login_only_default", safe, nullptr, loginOnly);
        add("login", "login_only_requested", requested, "login");
        add("session", "session_default", safe, "session");
        add("session", "session_requested", requested, "login");
        add("session", "session_off", off, "none");
        add("force", "forced_default", safe, "session");
        add("force", "forced_requested", requested, "session");
        add("force", "forced_off", off, nullptr);
    }
    // SQL Server 7.0 knows no pre-login: reached only as asked for by name.
    cases.push_back({"v7_0_default",
                     {"7.0", "none"},
                     safe,
                     nullptr,
                     nullptr,
                     {"pre-login", "tds_version = 7.4", "tds_version = 7.0"}});
    cases.push_back({"v7_0_asked", {"7.0", "none"}, oldServer, "none", "7.0", {}});
    // A newer server answers an old client in the client's version.
    cases.push_back({"v7_4_asked_7_0", {"7.4", "none"}, oldServer, "none", "7.0", {}});
    cases.push_back({"v7_4_asked_7_2",
                     {"7.4", "session"},
                     {E::Require, "ca", true, false, "7.2"},
                     "session",
                     "7.2",
                     {}});
    // Encryption required of a version that cannot give it.
    cases.push_back({"require_7_0",
                     {"7.4", "session"},
                     {E::Require, "ca", true, false, "7.0"},
                     nullptr,
                     nullptr,
                     {"tds_version = 7.0", "encryption = require"}});
    walkRoad(cases, plant().databasePath(), embeddedDetail());
}

TEST_F(EncryptedRoad, ACertificateThatDoesNotVerifyIsRefusedWithItsSubjectAndFingerprint)
{
    const Settings safe;
    const QStringList doesNotVerify = {"does not verify", "SHA-256 ", "CN=", "ca_file = "};
    const std::vector<RoadCase> cases = {
        {"ca_signed", {"7.4", "session", "server"}, safe, "session", "7.4", {}},
        {"self_signed", {"7.4", "session", "self-signed"}, safe, nullptr, nullptr, doesNotVerify},
        {"other_name",
         {"7.4", "session", "other-name"},
         safe,
         nullptr,
         nullptr,
         doesNotVerify + QStringList{"check_certificate_hostname"}},
        {"expired", {"7.4", "session", "expired"}, safe, nullptr, nullptr, doesNotVerify},
        // The default store does not hold the tests' CA: the default verifies.
        {"unknown_ca",
         {"7.4", "session", "server"},
         {E::Require, "system"},
         nullptr,
         nullptr,
         doesNotVerify + QStringList{"ca_file = system"}},
        // The named opt-outs, each for what it lets through.
        {"self_signed_named",
         {"7.4", "session", "self-signed"},
         {E::Require, "self-signed"},
         "session",
         "7.4",
         {}},
        {"other_name_unchecked",
         {"7.4", "session", "other-name"},
         {E::Require, "ca", false},
         "session",
         "7.4",
         {}},
        {"unverified", {"7.4", "force", "expired"}, {E::Require, ""}, "session", "7.4", {}},
    };
    walkRoad(cases, plant().databasePath(), embeddedDetail());
}

TEST_F(EncryptedRoad, TheTlsVersionsAServerSpeaksAreTakenAsTheSettingsAllow)
{
    const std::vector<RoadCase> cases = {
        {"tls_1_0_refused",
         {"7.3", "session", "server", "1.0"},
         {},
         nullptr,
         nullptr,
         {"only TLS 1.0", "enable_tls_v1 = true"}},
        {"tls_1_0_allowed",
         {"7.3", "session", "server", "1.0"},
         {E::Require, "ca", true, true},
         "session",
         "7.3",
         {}},
        {"tls_1_2", {"7.4", "force", "server", "1.2"}, {}, "session", "7.4", {}},
        // FreeTDS 1.3 cannot carry TLS 1.3 inside TDS 7.x's pre-login.
        {"tls_1_3",
         {"7.4", "force", "server", "1.3"},
         {},
         nullptr,
         nullptr,
         {"TLS 1.3", "TLS 1.2"}},
    };
    walkRoad(cases, plant().databasePath(), embeddedDetail());
}

// The plant's folder written for one case: the configuration naming the
// server (or a relay before it) and rollcheck.ini with the case's choices.
void writeStationFolder(PlantFolder& folder, const QString& serverText, const Settings& settings)
{
    folder.writeConfig(Password, serverText);
    QFile ini(folder.path(QStringLiteral("rollcheck.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(settings.ini());
}

TEST_F(EncryptedRoad, TheToolsAndTheRegisteredDataSourceTakeTheStationsRoadOnEveryVersion)
{
    const struct {
        Stance server;
        Settings station;
        const char* handshake; // what check says was agreed
    } cases[] = {
        {{"7.1", "session"}, {}, "TDS 7.1 (SQL Server 8.0.194), TLS"},
        {{"7.2", "session"}, {}, "TDS 7.2 (SQL Server 9.0.1399), TLS"},
        {{"7.3", "force"}, {}, "TDS 7.3 (SQL Server 10.0.1600), TLS"},
        {{"7.4", "session"}, {}, "TDS 7.4 (SQL Server 15.0.2000), TLS"},
        {{"7.0", "none"}, {E::Off, "", true, false, "7.0"}, "TDS 7.0"},
    };
    const QProcessEnvironment env = plant().environment(plant().path(QStringLiteral("run")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server.version);
        TdsServer server(plant().databasePath(), optionsOf(c.server));
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(writeStationFolder(plant(), server.serverText(), c.station));

        const ToolRun check = runTool(QStringLiteral("rollcheck-config"),
                                      {"check", "--dir", plant().path()}, {}, env);
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        EXPECT_TRUE(check.out.contains(QLatin1String(c.handshake))) << check.out.toStdString();
        if (c.station.encryption == E::Require)
            EXPECT_TRUE(check.out.contains(QLatin1String(") verified"))) << check.out.toStdString();
        else
            EXPECT_TRUE(check.out.contains(QLatin1String("WARNING security: encryption = off")))
                << check.out.toStdString();
        EXPECT_FALSE((check.out + check.err).contains(Password));

        const ToolRun report =
            runTool(QStringLiteral("rollcheck-report"),
                    {"day", "--date", "2024/03/05", "--dir", plant().path()}, {}, env);
        EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();

        // A report program reaches the server through the data source the
        // station registers at its start, with the same choices.
        {
            StationProcess station(plant(), plant().path(QStringLiteral("run")));
            ASSERT_TRUE(station.started()) << station.log().toStdString();
            // What the settings leave open is in the station's log too.
            EXPECT_EQ(station.log().contains(QLatin1String("database: encryption = off")),
                      c.station.encryption == E::Off)
                << station.log().toStdString();
            station.send(QStringLiteral("exit"), QStringLiteral("3917"));
            EXPECT_EQ(station.finish(), 0);
        }
        QProcess isql;
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql"), {"-b", "-v", "TALVIX_VIET", "station", Password});
        ASSERT_TRUE(isql.waitForStarted());
        isql.write("SELECT ROLL_NUM FROM MK_DAYMAKE WHERE ROLL_NUM = '" + BaseRoll.toUtf8() +
                   "'\n");
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(60000));
        const QString out =
            QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
        EXPECT_EQ(isql.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(BaseRoll)) << out.toStdString();
        const std::vector<TdsServer::Request> logins =
            server.requests(QStringLiteral("login"), QString());
        ASSERT_FALSE(logins.empty());
        EXPECT_EQ(logins.back().encryption, c.station.encryption == E::Require
                                                ? QStringLiteral("session")
                                                : QStringLiteral("none"));
    }
}

TEST_F(EncryptedRoad, ARefusedServerEndsTheStartWithTheBoxAndTheReasonInTheLog)
{
    const struct {
        const char* name;
        Stance server;
        Settings station;
        const char* logs;
    } cases[] = {
        {"no_certificate", {"7.4", "none"}, {}, "encryption = require"},
        {"expired", {"7.4", "session", "expired"}, {}, "ca_file = "},
        {"tls_1_0", {"7.3", "session", "server", "1.0"}, {}, "enable_tls_v1 = true"},
        {"older_than_asked", {"7.0", "none"}, {}, "tds_version = 7.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TdsServer server(plant().databasePath(), optionsOf(c.server));
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(writeStationFolder(plant(), server.serverText(), c.station));
        StationProcess station(plant(), plant().path(QStringLiteral("run")));
        EXPECT_FALSE(station.started());
        EXPECT_EQ(station.finish(), 1);
        const QString log = station.log();
        EXPECT_TRUE(log.contains(QLatin1String("initialisation failed"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.logs))) << log.toStdString();
        EXPECT_FALSE(log.contains(Password)) << log.toStdString();
    }
}

// TDS's login encoding of a password: each byte of its UTF-16 with its
// halves swapped and XORed with 0xA5. Anyone who reads it reverses it.
QByteArray tdsLoginEncoding(const QString& password)
{
    QByteArray bytes(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    for (char& b : bytes) {
        const quint8 x = quint8(b);
        b = char(quint8(((x << 4) | (x >> 4)) ^ 0xa5));
    }
    return bytes;
}

QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

TEST_F(EncryptedRoad, NothingReadableCrossesTheWireAndTheLoginOnlyHidesThePassword)
{
    const QString workerCode = QStringLiteral("60013");
    const QString workerName =
        queryRows(plant().databasePath(), QStringLiteral("SELECT EMP_KNAME FROM TCFUSER WHERE "
                                                         "EMP_CODE = '60013'"))
            .value(0);
    ASSERT_FALSE(workerName.isEmpty());
    const struct {
        const char* name;
        Stance server;
        Settings station;
        bool rollsReadable;
    } cases[] = {
        {"whole_session", {"7.4", "session"}, {}, false},
        {"forced", {"7.3", "force"}, {E::Request, "ca"}, false},
        {"login_only", {"7.4", "login"}, {E::Request, "ca"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queryRows(plant().databasePath(), QStringLiteral("DELETE FROM MK_CHK_ROLLNUM"));
        TdsServer server(plant().databasePath(), optionsOf(c.server));
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        TcpRelay relay(server.port());
        ASSERT_NE(relay.port(), 0);
        ASSERT_NO_FATAL_FAILURE(writeStationFolder(
            plant(), QStringLiteral("127.0.0.1,%1").arg(relay.port()), c.station));
        {
            StationProcess station(plant(), plant().path(QStringLiteral("run")));
            ASSERT_TRUE(station.started()) << station.log().toStdString();
            station.command(QStringLiteral("team"), QStringLiteral("1"));
            station.command(QStringLiteral("roster"));
            station.command(QStringLiteral("worker"), workerCode);
            station.command(QStringLiteral("truck"), QStringLiteral("TRK-07"));
            EXPECT_EQ(station.command(QStringLiteral("scan"), BaseRoll), QStringLiteral("accepted"))
                << station.log().toStdString();
            station.send(QStringLiteral("exit"), QStringLiteral("3917"));
            EXPECT_EQ(station.finish(), 0);
        }
        EXPECT_EQ(queryRows(plant().databasePath(),
                            QStringLiteral("SELECT ROLL_NUM FROM MK_CHK_ROLLNUM")),
                  QStringList{BaseRoll});
        const QByteArray wire = relay.fromClients() + relay.fromServer();
        ASSERT_FALSE(wire.isEmpty());
        // The password in every form a listener might look for.
        for (const QByteArray& secret :
             {Password.toUtf8(), utf16(Password), tdsLoginEncoding(Password)})
            EXPECT_FALSE(wire.contains(secret)) << secret.toHex().toStdString();
        // The login went in TLS either way; after it, the login-only road
        // carries the rolls and the roster readable.
        EXPECT_FALSE(wire.contains(utf16(QStringLiteral("station"))));
        if (c.rollsReadable) {
            EXPECT_TRUE(wire.contains(BaseRoll.toUtf8()));
            continue;
        }
        for (const QByteArray& data : {BaseRoll.toUtf8(), utf16(BaseRoll), utf16(workerName),
                                       workerName.toUtf8(), utf16(workerCode), workerCode.toUtf8()})
            EXPECT_FALSE(wire.contains(data)) << data.toHex().toStdString();
    }
}

} // namespace
