// The administrator's writer: every record it accepts reads back exactly, and
// what it cannot store it refuses, naming the field.
#include "config/ConfigWriter.h"
#include "base/PlantText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Key for most cases; RandomRecordsReadBackExactly also uses made-up keys, so layouts are checked
// under more than this one.
const QString PlantKey = QStringLiteral("TALVIX@2024");

// Puts the record's five fields in the order the tests expect CutConfigField to number them, 1 to
// 5, so one comparison checks a whole record.
QStringList fieldsOf(const ConfigRecord& r)
{
    return {r.server, r.login, r.password, r.database, r.exitPassword};
}

// Reads through the station's own reader and cuts fields 1 to 5; a failed read is reported with
// its error text but does not stop the test here.
QStringList readBack(const QString& path, const QString& key)
{
    const Result<QString> record = ReadConfigRecordFrom(path, key);
    EXPECT_TRUE(record.ok()) << record.error().toStdString();
    QStringList out;
    for (int n = 1; n <= 5; ++n)
        out << CutConfigField(record.value(), n);
    return out;
}

// A value the file can hold, rich in what the reader treats specially.
QString randomValue(std::mt19937& rng, int maxLength)
{
    static const QString special = QStringLiteral(",,\"\"   ");
    QString value;
    // The length is drawn from 0..maxLength before trimming, so a value can come out shorter, and
    // a maximum of 0 always gives an empty value.
    const int length = int(rng() % (maxLength + 1));
    for (int i = 0; i < length; ++i) {
        // About one character in three comes from the special set of commas, quotes and blanks;
        // the rest are printable ASCII, since 32 + rng() % 95 runs from 32 to 126.
        value += rng() % 3 == 0 ? special[int(rng() % special.size())]
                                : QChar(char16_t(32 + rng() % 95));
    }
    // Outer blanks are trimmed because the writer refuses a value that begins or ends with one, as
    // the password cases in RefusesValuesTheFileCannotKeepNamingTheField show.
    return trimSpaces(value);
}

// What the station's keypad can type: an exit password.
QString randomKeypadText(std::mt19937& rng, int maxLength)
{
    // Capital letters, digits, '-' and '.'; lower case, blanks and commas are refused for the exit
    // password, as the refusal cases show.
    static const QString keys = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
    QString value;
    const int length = int(rng() % (maxLength + 1));
    for (int i = 0; i < length; ++i)
        value += keys[int(rng() % keys.size())];
    return value;
}

// The 30 plain characters that scramble to `wanted` in slot `field` (1..5).
QString plainForScrambledSlot(int field, const QString& wanted, const QString& key)
{
    // Slot n starts at 1 + (n - 1) * 30: slot 1 at 1, slot 3 at 61, so slot 3 covers places 61..90
    // and the text scrambled below has 91 characters.
    const int start = 1 + (field - 1) * 30;
    // Scrambles filler long enough to reach the slot's end, overwrites the slot's 30 scrambled
    // characters with wanted, unscrambles, and takes back the plain characters at those places;
    // wanted must be 30 long to keep the length.
    QString scrambled = ScrambleConfig(QString(start + 30, u'A'), key);
    scrambled.replace(start, 30, wanted);
    return UnscrambleConfig(scrambled, key).mid(start, 30);
}

} // namespace

TEST(ConfigWriter, RandomRecordsReadBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    // Fixed seed: every run draws the same 1500 records, so a failure can be reproduced.
    std::mt19937 rng(7031);
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        // Odd rounds use PlantKey, even ones an 11-character key of their own, e.g. round 4 gives
        // "K4" padded with nine '#' to "K4#########".
        const QString key =
            round % 2 ? PlantKey : QStringLiteral("K%1").arg(round).leftJustified(11, u'#');
        ConfigRecord r;
        r.server = randomValue(rng, 30);
        r.login = randomValue(rng, 30);
        r.password = randomValue(rng, 30);
        // In about one round in four the database is empty, since a maximum length of 0 gives
        // length 0.
        r.database = randomValue(rng, rng() % 4 == 0 ? 0 : 30);
        r.exitPassword = rng() % 2 ? randomKeypadText(rng, 30) : QString();
        const Result<QByteArray> text = LayOutConfigFile(r, key);
        if (!text.ok()) {
            // Only a value filling most of its slot can leave no layout.
            ++refused;
            EXPECT_TRUE(text.error().contains(QStringLiteral("cannot be stored")))
                << text.error().toStdString();
            continue;
        }
        // Every byte of the laid-out file must be a newline or printable ASCII 32..126.
        for (const char c : text.value())
            ASSERT_TRUE(c == '\n' || (c >= 32 && c <= 126));
        QStringList fields;
        // Rounds 0, 50, ..., 1450, up to 30 in all, go through a real file; being multiples of 50
        // they are even, so they always use a made-up key, never PlantKey.
        if (round % 50 == 0) { // through a real file now and then
            ASSERT_TRUE(WriteConfigFile(path, text.value()).ok());
            fields = readBack(path, key);
        } else {
            // The other rounds stay in memory: the scrambled text is taken from the laid-out
            // bytes, unscrambled with the same key and cut as readBack does.
            const QString plain = UnscrambleConfig(ReadScrambledText(text.value()), key);
            for (int n = 1; n <= 5; ++n)
                fields << CutConfigField(plain, n);
        }
        ASSERT_EQ(fields, fieldsOf(r)) << text.value().toStdString();
    }
    // Fewer than 15 refusals in 1500 rounds, under 1%.
    EXPECT_LT(refused, 15);
}

TEST(ConfigWriter, ShortValuesAlwaysFindALayout)
{
    // With a few free blanks per slot there is always a way round the reader.
    std::mt19937 rng(99);
    // Each value is at most 24 characters, so at least 6 places of its 30-place slot are free;
    // none of 1000 records may be refused.
    for (int round = 0; round < 1000; ++round) {
        ConfigRecord r{randomValue(rng, 24), randomValue(rng, 24), randomValue(rng, 24),
                       randomValue(rng, 24), randomKeypadText(rng, 24)};
        const Result<QByteArray> text = LayOutConfigFile(r, PlantKey);
        ASSERT_TRUE(text.ok()) << text.error().toStdString();
    }
}

TEST(ConfigWriter, PasswordsWithCommasQuotesAndBlanks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    // Commas, quotes and inner blanks in various mixes, a lone quote, a lone comma and an empty
    // password; each case overwrites the same file and reads it back.
    for (const QString& password :
         {QStringLiteral("a, b"), QStringLiteral("\"quoted\""), QStringLiteral(",\","),
          QStringLiteral("x  ,  y"), QStringLiteral("\""), QStringLiteral(","),
          QStringLiteral("p a s s w o r d"), QString()}) {
        ConfigRecord r{QStringLiteral("plant db 1"), QStringLiteral("sa"), password,
                       QStringLiteral("TALVIX"), QString()};
        const Result<QByteArray> text = LayOutConfigFile(r, PlantKey);
        ASSERT_TRUE(text.ok()) << password.toStdString() << ": " << text.error().toStdString();
        ASSERT_TRUE(WriteConfigFile(path, text.value()).ok());
        EXPECT_EQ(readBack(path, PlantKey), fieldsOf(r)) << password.toStdString();
    }
}

TEST(ConfigWriter, RefusesValuesTheFileCannotKeepNamingTheField)
{
    // Each case breaks one rule in one field: 31 characters is one over the 30 limit, a tab or a
    // non-ASCII letter cannot be held, outer blanks are refused at either end, and the exit
    // password takes only keypad characters.
    const struct {
        ConfigRecord record;
        const char* field;
    } cases[] = {
        {{QString(31, u's'), {}, {}, {}, {}}, "the server is longer than 30 characters"},
        {{{}, QStringLiteral("sa\tx"), {}, {}, {}}, "the login name holds a character"},
        {{{}, {}, QStringLiteral(" secret"), {}, {}}, "the password begins or ends with a blank"},
        {{{}, {}, QStringLiteral("secret "), {}, {}}, "the password begins or ends with a blank"},
        {{{}, {}, {}, QStringLiteral("T\u00e0lvix"), {}}, "the database name holds a character"},
        {{{}, {}, {}, {}, QString(31, u'9')}, "the exit password is longer than 30"},
        {{{}, {}, {}, {}, QStringLiteral("3917a")},
         "the exit password holds a character the station's keypad"},
        {{{}, {}, {}, {}, QStringLiteral("39 17")},
         "the exit password holds a character the station's keypad"},
        {{{}, {}, {}, {}, QStringLiteral("39,17")},
         "the exit password holds a character the station's keypad"},
    };
    for (const auto& c : cases) {
        const Result<QByteArray> text = LayOutConfigFile(c.record, PlantKey);
        EXPECT_FALSE(text.ok());
        // Only the start of the message is checked, so it may go on with details after naming the
        // field.
        EXPECT_TRUE(text.error().startsWith(QLatin1StringView(c.field)))
            << text.error().toStdString();
    }
}

TEST(ConfigWriter, FullPasswordWhoseScrambledTextStartsAQuotedFieldIsRefused)
{
    // ',' followed by '"' in the scrambled text: the reader would take the
    // quote as the start of a quoted field. A full slot leaves no way round.
    QString password;
    // Tries fillers a..z until the unscrambled password has no outer blank, which would be refused
    // for that reason instead of the one under test.
    for (char16_t filler = u'a'; filler <= u'z'; ++filler) {
        password = plainForScrambledSlot(
            3, QString(10, filler) + QStringLiteral(",\"") + QString(18, filler), PlantKey);
        if (trimSpaces(password) == password)
            break;
    }
    ASSERT_EQ(password.size(), 30);
    const Result<QByteArray> text = LayOutConfigFile(
        {QStringLiteral("srv"), QStringLiteral("sa"), password, QStringLiteral("db"), {}},
        PlantKey);
    EXPECT_FALSE(text.ok());
    EXPECT_TRUE(text.error().startsWith(QStringLiteral("the password cannot be stored")))
        << text.error().toStdString();
}

TEST(ConfigWriter, MovesAValueWithinItsSlotWhenItsFirstPlaceCannotBeRead)
{
    // At the left edge of the slot this login scrambles to ',"' ; one place
    // to the right it does not.
    QString login;
    for (char16_t filler = u'a'; filler <= u'z'; ++filler) {
        // Slot 2 is the login's; ',"' falls at places 3 and 4. Keeping only 28 characters leaves 2
        // free places at the right for the writer to move the value into.
        login = plainForScrambledSlot(2, QStringLiteral("ab,\"") + QString(26, filler), PlantKey)
                    .left(28);
        // Same filler search as above, here for a login with no outer blank.
        if (trimSpaces(login) == login)
            break;
    }
    ASSERT_EQ(login.size(), 28);
    const ConfigRecord r{
        QStringLiteral("srv"), login, QStringLiteral("pw"), QStringLiteral("db"), {}};
    const Result<QByteArray> text = LayOutConfigFile(r, PlantKey);
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    ASSERT_TRUE(WriteConfigFile(path, text.value()).ok());
    // Read back through a file, the login must come out whole and unmoved, so the shift within the
    // slot is invisible to the reader.
    EXPECT_EQ(readBack(path, PlantKey), fieldsOf(r));
}

TEST(ConfigWriter, EmptyRecordReadsAsEmptyFields)
{
    // A default-built record: all five fields empty, and each must read back as an empty string.
    const Result<QByteArray> text = LayOutConfigFile({}, PlantKey);
    ASSERT_TRUE(text.ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    ASSERT_TRUE(WriteConfigFile(path, text.value()).ok());
    EXPECT_EQ(readBack(path, PlantKey), QStringList(5, QString()));
}

TEST(WriteConfigFile, OwnerOnlyWhateverTheUmaskAndTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The old file is readable by everyone, so the new one cannot simply keep its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    // With umask 0 nothing narrows the mode the writer asks for, so 0600 must come from the writer
    // itself.
    const mode_t savedMask = ::umask(0);
    // The error is kept in a string and the mask restored before any ASSERT, since a failing
    // ASSERT returns from the test and would leave the process's mask at 0.
    const QString error = WriteConfigFile(path, "new\n").error();
    ::umask(savedMask);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner's read and write bits; 07777 also catches set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new\n"));
    // Hidden files included: no temporary or backup file may be left beside the written one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"TALVIX_VIET.DAT"});
}

TEST(WriteConfigFile, RewrittenByRootTheFileStaysWithTheStationsUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    ASSERT_TRUE(WriteConfigFile(path, "old\n").ok());
    // The next write runs as root; the file must keep this owner and group, not become root's.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0); // the station's user

    ASSERT_TRUE(WriteConfigFile(path, "new\n").ok());
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(WriteConfigFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    // Two folders deep that do not exist; the writer's error must name the path it was given.
    const QString error =
        WriteConfigFile(dir.filePath(QStringLiteral("no/such/TALVIX_VIET.DAT")), "x").error();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/TALVIX_VIET.DAT"))) << error.toStdString();
}
