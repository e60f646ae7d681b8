// rollcheck.ini's sound and server settings: the defaults, and what a hand-edited file
// may hold.
#include "config/StationSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Case n's rollcheck.ini holding text (none when text is null), in a folder
// of its own: QSettings keeps what it read of a path and would not see a
// rewrite of the same size in the same second. Empty when it cannot be written.
QString iniFile(const QTemporaryDir& dir, int n, const char* text)
{
    // One folder per case, named by n, e.g. case 3 writes <dir>/3/rollcheck.ini.
    const QString path = dir.filePath(QStringLiteral("%1/rollcheck.ini").arg(n));
    QDir().mkpath(QFileInfo(path).path());
    if (text) {
        QFile file(path);
        // A failed open or write returns an empty path, which each test asserts against.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            return {};
    }
    return path;
}

TEST(StationSettings, SoundSettingsFromTheFileOrTheirDefaults)
{
    QTemporaryDir dir;
    // Defaults are enabled and volume 80. Only [sound] counts; "Off" reads as false; ';' starts a
    // comment after a value; an out-of-range volume is clamped, 250 to 100 and -4 to 0; words that
    // are not numbers or booleans keep the default; CRLF line ends are read too.
    const struct {
        const char* text; // nullptr: no file
        bool enabled;
        int volume;
    } cases[] = {
        {nullptr, true, 80},
        {"", true, 80},
        {"[other]\nenabled = false\n", true, 80},
        {"[sound]\nenabled = false\n", false, 80},
        {"[sound]\nenabled = Off\nvolume = 35\n", false, 35},
        {"[sound]\nenabled = false   ; no tones in bay 3\nvolume = 60 ; quieter\n", false, 60},
        {"[sound]\nenabled = true\nvolume = 250\n", true, 100},
        {"[sound]\nvolume = -4\n", true, 0},
        {"[sound]\nvolume = loud\nenabled = maybe\n", true, 80},
        {"; the bay's station\n[sound]\r\nvolume = 0\r\n", true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const QString path = iniFile(dir, ++n, c.text);
        ASSERT_FALSE(path.isEmpty());
        const SoundSettings sound = ReadSoundSettingsFrom(path);
        EXPECT_EQ(sound.enabled, c.enabled);
        EXPECT_EQ(sound.volume, c.volume);
    }
}

TEST(StationSettings, ServerBoundsFromTheFileOrTheirDefaults)
{
    QTemporaryDir dir;
    // Defaults are 10 for login and 30 for statements. Unlike volume, a value outside 1..3600 is
    // not clamped but replaced by the default: 3601 gives 30, not 3600, while the bounds 1 and
    // 3600 themselves are kept.
    const struct {
        const char* text; // nullptr: no file
        int login;
        int statement;
    } cases[] = {
        {nullptr, 10, 30},
        {"[sound]\nvolume = 20\n", 10, 30},
        {"[database]\nlogin_timeout = 3\nstatement_timeout = 5\n", 3, 5},
        {"[database]\nstatement_timeout = 2 ; a test bench\n", 10, 2},
        // Never "wait for ever": 0 and nonsense keep the default.
        {"[database]\nlogin_timeout = 0\nstatement_timeout = -1\n", 10, 30},
        {"[database]\nlogin_timeout = soon\nstatement_timeout = 3601\n", 10, 30},
        {"[database]\nlogin_timeout = 3600\nstatement_timeout = 1\n", 3600, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const QString path = iniFile(dir, ++n, c.text);
        ASSERT_FALSE(path.isEmpty());
        const DatabaseSettings database = ReadDatabaseSettingsFrom(path);
        EXPECT_EQ(database.loginTimeout, c.login);
        EXPECT_EQ(database.statementTimeout, c.statement);
    }
}

TEST(StationSettings, TheFileLivesInTheSystemDirectory)
{
    // Saved first and put back only if it was set, since qgetenv gives a null array for an unset
    // variable.
    const QByteArray kept = qgetenv("STATION_SYSTEM_DIR");
    qputenv("STATION_SYSTEM_DIR", "/srv/bay 2");
    // The folder name holds a blank, which must come through unchanged.
    EXPECT_EQ(StationSettingsPath(), QStringLiteral("/srv/bay 2/rollcheck.ini"));
    qunsetenv("STATION_SYSTEM_DIR");
    // With the variable unset the path falls back to /etc.
    EXPECT_EQ(StationSettingsPath(), QStringLiteral("/etc/rollcheck.ini"));
    if (!kept.isNull())
        qputenv("STATION_SYSTEM_DIR", kept);
}

TEST(StationSettings, ServerSecurityFromTheFileOrItsSafeDefaults)
{
    using E = ServerSecurity::Encryption;
    QTemporaryDir dir;
    // Defaults are require, CA "system", hostname checked, TLS 1.0 off and TDS 7.4. Values match
    // in any case ("OFF"), "yes" reads as true, an empty ca_file stays empty, and a comma must not
    // split a path as QSettings would an unquoted INI value; anything not understood keeps the
    // default.
    const struct {
        const char* text; // nullptr: no file
        E encryption;
        const char* caFile;
        bool checkHostname;
        bool tlsV1;
        const char* tdsVersion;
    } cases[] = {
        {nullptr, E::Require, "system", true, false, "7.4"},
        {"[database]\nlogin_timeout = 5\n", E::Require, "system", true, false, "7.4"},
        {"[database]\nencryption = request\nca_file = /etc/ssl/plant-ca.pem\n", E::Request,
         "/etc/ssl/plant-ca.pem", true, false, "7.4"},
        {"[database]\nencryption = OFF\ntds_version = 7.0\n", E::Off, "system", true, false, "7.0"},
        // An empty CA file is the named opt-out of verification.
        {"[database]\nca_file =\ncheck_certificate_hostname = false\nenable_tls_v1 = yes\n",
         E::Require, "", false, true, "7.4"},
        // A path with a comma stays whole.
        {"[database]\nca_file = /srv/ca,plant.pem\n", E::Require, "/srv/ca,plant.pem", true, false,
         "7.4"},
        // What is not understood keeps the safe default, never a weaker one.
        {"[database]\nencryption = yes\ntds_version = 8.0\ncheck_certificate_hostname = "
         "perhaps\nenable_tls_v1 = sure\n",
         E::Require, "system", true, false, "7.4"},
        {"[database]\ntds_version = 7.3 ; the plant's 2008\n", E::Require, "system", true, false,
         "7.3"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const QString path = iniFile(dir, ++n, c.text);
        ASSERT_FALSE(path.isEmpty());
        // The security part comes from ReadDatabaseSettingsFrom, the same reader as the timeouts.
        const ServerSecurity security = ReadDatabaseSettingsFrom(path).security;
        EXPECT_EQ(security.encryption, c.encryption);
        EXPECT_EQ(security.caFile, QString::fromUtf8(c.caFile));
        EXPECT_EQ(security.checkHostname, c.checkHostname);
        EXPECT_EQ(security.enableTlsV1, c.tlsV1);
        EXPECT_EQ(security.tdsVersion, QString::fromUtf8(c.tdsVersion));
    }
}

TEST(StationSettings, EveryValueItCannotTakeIsNamedWithWhatIsUsedInstead)
{
    QTemporaryDir dir;
    // Each problem names section, key and value, the allowed range or set and what is used
    // instead. Lists compare in order, and the order is the reader's, not the file's: volume comes
    // before enabled in the file but after it in the list.
    const struct {
        const char* text; // nullptr: no file
        QStringList problems;
    } cases[] = {
        {nullptr, {}},
        {"[sound]\nenabled = false\nvolume = 35\n[database]\nencryption = request\nca_file =\n"
         "[print]\nprinter = bay\ncopies = 2\n",
         {}},
        {"[print]\ncopies = 12\n", {"[print] copies = 12 is outside 1 to 9; 1 is used"}},
        {"[sound]\nvolume = 250\nenabled = maybe\n",
         {"[sound] enabled = maybe is not true or false; true is used",
          "[sound] volume = 250 is outside 0 to 100; 100 is used"}},
        {"[database]\nlogin_timeout = soon\nstatement_timeout = 0\n",
         {"[database] login_timeout = soon is not a number; 10 is used",
          "[database] statement_timeout = 0 is outside 1 to 3600; 30 is used"}},
        // A security setting not understood keeps the safe form, and says so.
        {"[database]\nencryption = yes\ntds_version = 8.0\nenable_tls_v1 = sure\n",
         {"[database] encryption = yes is not one of off, request, require; require is used",
          "[database] enable_tls_v1 = sure is not true or false; false is used",
          "[database] tds_version = 8.0 is not one of 7.0, 7.1, 7.2, 7.3, 7.4; 7.4 is used"}},
    };
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        const QString path = iniFile(dir, ++n, c.text);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(StationSettingsProblems(path), c.problems);
    }
}

} // namespace
