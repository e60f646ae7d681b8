// The configuration file reader: key hash, generator, descrambler, the
// comma-delimited reading rules, the field cut, and bad files.
#include "config/ConfigFile.h"
#include "base/StationError.h"
#include "config/ConfigRandom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace
{

const QString PlantKey = QStringLiteral("TALVIX@2024");

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
    }
    ~EnvGuard()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// A record laid out in its slots: field 0, then four 30-character slots.
QString record(const QString& f0, const QString& server, const QString& login,
               const QString& password, const QString& database)
{
    return f0 + server.leftJustified(30) + login.leftJustified(30) + password.leftJustified(30) +
           database.leftJustified(30);
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

TEST(KeyHash, KnownTexts)
{
    const struct {
        QString text;
        qint32 hash;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("A"), 0}, // the first character's two terms cancel
        {QStringLiteral("AB"), 549120},
        {QStringLiteral("BA"), 524416},
        {QStringLiteral("TALVIX@2024"), 243997616},
        {QStringLiteral("TALVIX_VIET"), 374835292},
        {QString(30, u'~'), 373574376},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyHash(c.text), c.hash) << c.text.toStdString();
}

TEST(KeyHash, CharacterWhereShiftsMeetHasNoEffect)
{
    // The two shifts are equal again at the 21st character (7*20 mod 19 ==
    // 13*20 mod 23 == 7), so it cancels; its neighbour does not.
    const QString base = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString at21 = base;
    at21[20] = u'#';
    QString at20 = base;
    at20[19] = u'#';
    EXPECT_EQ(KeyHash(at21), KeyHash(base));
    EXPECT_NE(KeyHash(at20), KeyHash(base));
}

TEST(ConfigRandom, SequenceIsFixedForEveryMachine)
{
    // Pinned: a change here makes every existing configuration file unreadable.
    ConfigRandom random;
    random.reset(-1);
    random.seed(KeyHash(PlantKey));
    EXPECT_EQ(random.nextBits(), 6163717u);
    EXPECT_EQ(random.nextBits(), 12177221u);
    EXPECT_EQ(random.nextBits(), 477166u);

    // The reset makes the start repeatable, whatever was drawn before.
    random.reset(-1);
    random.seed(KeyHash(PlantKey));
    EXPECT_EQ(random.next(), 6163717.0f / 16777216.0f);
}

TEST(ConfigRandom, DrawsCoverTheWholeRingAndStayBelowOne)
{
    ConfigRandom random;
    random.reset(-1);
    random.seed(12345);
    std::vector<int> seen(95, 0);
    for (int i = 0; i < 20000; ++i) {
        const int k = random.nextBelow(95);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 95);
        ++seen[k];
    }
    for (int k = 0; k < 95; ++k)
        EXPECT_GT(seen[k], 0) << "distance " << k << " never drawn";
    random.reset(-1);
    for (int i = 0; i < 20000; ++i) {
        const float r = random.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(Unscramble, KnownFileReadsToKnownRecord)
{
    // Scrambled by an independent implementation of the plant's scheme.
    const QString scrambled = QStringLiteral(
        R"gold(zIdfQ]=|*3[%/n+OsP~60NcClv;6\b3s'y 2'fd#]t]?R}75jm&%&sw*YGn|o5CP[2fyilfy,)X-c8mCz\*I|`#@(;u|qt5qeIksVHK[U_/&^nwV`PU59?cb\)gold");
    const QString expected =
        record(QStringLiteral("X"), QStringLiteral("db.plant.local"), QStringLiteral("sa"),
               QStringLiteral("p,a ss\"w"), QStringLiteral("TALVIX"));
    EXPECT_EQ(UnscrambleConfig(scrambled, PlantKey), expected);
    EXPECT_EQ(ScrambleConfig(expected, PlantKey), scrambled);
}

TEST(Unscramble, CharacterOutsidePrintableIsDroppedWithoutADraw)
{
    const QString plain =
        record(QStringLiteral("X"), QStringLiteral("server one"), QStringLiteral("login"),
               QStringLiteral("pw"), QStringLiteral("db"));
    const QString scrambled = ScrambleConfig(plain, PlantKey);
    for (const QChar odd : {QChar(u'\t'), QChar(0x1f), QChar(0x7f), QChar(0xe9), QChar(0)}) {
        QString withOdd = scrambled;
        withOdd.insert(10, odd);
        withOdd.insert(0, odd);
        withOdd.append(odd);
        EXPECT_EQ(UnscrambleConfig(withOdd, PlantKey), plain) << int(odd.unicode());
    }
}

TEST(Unscramble, EveryPrintableCharacterSurvivesAtEveryDistance)
{
    QString plain;
    for (int round = 0; round < 3; ++round) {
        for (int c = 32; c <= 126; ++c)
            plain += QChar(c);
    }
    const QString scrambled = ScrambleConfig(plain, PlantKey);
    for (const QChar ch : scrambled)
        ASSERT_TRUE(ch.unicode() >= 32 && ch.unicode() <= 126);
    EXPECT_EQ(UnscrambleConfig(scrambled, PlantKey), plain);
    EXPECT_NE(UnscrambleConfig(scrambled, QStringLiteral("OTHER@KEY01")), plain);
}

TEST(ReadScrambledText, CommaDelimitedRules)
{
    const struct {
        QByteArray content;
        QString scrambled;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a,b", "a,b"},
        {"a , b", "a,b"},           // blanks beside a comma are lost
        {"   a b   ", "a b"},       // inner blanks stay, ends go
        {"\"a , b\",c", "a , b,c"}, // quoted: commas and inner blanks kept
        {"\" a \"", "a"},           // quoted text is stripped too
        {"  \"ab\"cd,e", "ab,e"},   // after the closing quote up to the comma is dropped
        {"\"ab,c", "ab,c"},         // an unclosed quote runs to the line end
        {"ab\"c,d", "ab\"c,d"},     // a quote inside a plain field is kept
        {"a\nb", "a,b"},            // lines join with commas
        {"a\r\nb\r\n", "a,b"},
        {"a\rb", "a,b"},
        {"a,\nb", "a,,b"},
        {"a\n\nb\n", "a,b"}, // an empty line holds no field
        {",a", "a"},         // a leading empty field is lost
        {",,a", "a"},
        {"a,", "a,"},
        {"a\tb", "a\tb"},       // tabs stay for the descrambler to drop
        {"\t a \t", "\t a \t"}, // only blanks are stripped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadScrambledText(c.content), c.scrambled) << c.content.toStdString();
}

TEST(ReadScrambledText, FieldsAreCutAt255BeforeBlanksAreStripped)
{
    EXPECT_EQ(ReadScrambledText(QByteArray(300, 'x')), QString(255, u'x'));
    // The cut leaves a blank at the end, which then goes.
    EXPECT_EQ(ReadScrambledText(QByteArray(254, 'x') + "  y,z"),
              QString(254, u'x') + QStringLiteral(",z"));
    EXPECT_EQ(ReadScrambledText('"' + QByteArray(260, 'q') + "\",z"),
              QString(255, u'q') + QStringLiteral(",z"));
}

TEST(CutConfigField, PositionsAndStripping)
{
    const QString full =
        record(QStringLiteral(" "), QStringLiteral("  plant server 1 "), QStringLiteral("sa"),
               QStringLiteral(" p w "), QStringLiteral("TALVIX"));
    EXPECT_EQ(CutConfigField(full, 0), QStringLiteral(" ")); // field 0 as stored
    EXPECT_EQ(CutConfigField(full, 1), QStringLiteral("plant server 1"));
    EXPECT_EQ(CutConfigField(full, 2), QStringLiteral("sa"));
    EXPECT_EQ(CutConfigField(full, 3), QStringLiteral("p w"));
    EXPECT_EQ(CutConfigField(full, 4), QStringLiteral("TALVIX"));
    EXPECT_EQ(CutConfigField(full, 5), QString()); // a 121-character record has no exit password
    EXPECT_EQ(CutConfigField(full, -1), QString());
    EXPECT_EQ(CutConfigField(full, 6), QString());

    // A 61-character record: fields 1 and 2, and empty 3 and 4.
    const QString short61 = full.left(61);
    ASSERT_EQ(short61.size(), 61);
    EXPECT_EQ(CutConfigField(short61, 1), QStringLiteral("plant server 1"));
    EXPECT_EQ(CutConfigField(short61, 2), QStringLiteral("sa"));
    EXPECT_EQ(CutConfigField(short61, 3), QString());
    EXPECT_EQ(CutConfigField(short61, 4), QString());

    // A field partly beyond the end gives what there is of it.
    EXPECT_EQ(CutConfigField(full.left(95), 4), QStringLiteral("TALV"));
    EXPECT_EQ(CutConfigField(QString(), 0), QString());

    const QString withExit = full + QStringLiteral("  4242").leftJustified(30);
    EXPECT_EQ(CutConfigField(withExit, 5), QStringLiteral("4242"));
    EXPECT_EQ(CutConfigField(withExit, 4), QStringLiteral("TALVIX"));
}

// The scrambled line of a plain record, with field 0 chosen so that the
// reader takes the line back unchanged (no blank beside a comma, no leading
// quote), as the administrator's writer does.
QByteArray safeLine(QString plain, const QString& key)
{
    for (int c = 'A'; c <= 'z'; ++c) {
        plain[0] = QChar(c);
        const QString scrambled = ScrambleConfig(plain, key);
        if (ReadScrambledText(scrambled.toLatin1()) == scrambled)
            return scrambled.toLatin1();
    }
    ADD_FAILURE() << "no field 0 gives a readable line";
    return {};
}

class ConfigFileOnDisk : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    EnvGuard systemDir{"STATION_SYSTEM_DIR"};
    QString path() const { return dir.filePath(QStringLiteral("TALVIX_VIET.DAT")); }

    void writeRecord(const QString& plain)
    {
        writeFile(path(), safeLine(plain, PlantKey) + "\r\n");
    }
    // A field as the station reads it (the file must be readable).
    QString field(int n)
    {
        const Result<QString> record = ReadConfigRecordFrom(path(), PlantKey);
        EXPECT_TRUE(record.ok()) << record.error().toStdString();
        return CutConfigField(record.value(), n);
    }
    QStringList fields()
    {
        QStringList out;
        for (int n = 0; n <= 5; ++n)
            out << field(n);
        return out;
    }
};

TEST_F(ConfigFileOnDisk, ReadsFieldsFromTheSystemDirectoryWithTheBuildKey)
{
    ASSERT_TRUE(dir.isValid());
    // A folder path far longer than 29 characters.
    const QString deep =
        dir.filePath(QString(120, u'd') + QStringLiteral("/") + QString(120, u'e'));
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("STATION_SYSTEM_DIR", (deep + u'/').toUtf8());
    EXPECT_EQ(GetSystemDir(), deep);
    writeFile(deep + QStringLiteral("/TALVIX_VIET.DAT"),
              safeLine(record("Z", "my  server", "sa", "secret", "TALVIX"), ConfigKey()));
    const Result<QString> record = ReadConfigRecordFrom(ConfigFilePath());
    ASSERT_TRUE(record.ok()) << record.error().toStdString();
    EXPECT_EQ(CutConfigField(record.value(), 1), QStringLiteral("my  server"));
    EXPECT_EQ(CutConfigField(record.value(), 2), QStringLiteral("sa"));
    EXPECT_EQ(CutConfigField(record.value(), 3), QStringLiteral("secret"));
    EXPECT_EQ(CutConfigField(record.value(), 4), QStringLiteral("TALVIX"));
    EXPECT_EQ(CutConfigField(record.value(), 0).size(), 1);
    EXPECT_EQ(CutConfigField(record.value(), 7), QString());
    const Result<QString> exitPassword = ReadExitPassword();
    ASSERT_TRUE(exitPassword.ok());
    EXPECT_EQ(exitPassword.value(), QStringLiteral("3917"));
}

TEST_F(ConfigFileOnDisk, SystemDirectoryDefaultsToEtc)
{
    qunsetenv("STATION_SYSTEM_DIR");
    EXPECT_EQ(GetSystemDir(), QStringLiteral("/etc"));
    EXPECT_EQ(ConfigFilePath(), QStringLiteral("/etc/TALVIX_VIET.DAT"));
    qputenv("STATION_SYSTEM_DIR", "/");
    EXPECT_EQ(ConfigFilePath(), QStringLiteral("/TALVIX_VIET.DAT"));
}

TEST_F(ConfigFileOnDisk, NothingIsCachedBetweenCalls)
{
    writeRecord(record("A", "first", "u", "p", "d"));
    EXPECT_EQ(field(1), QStringLiteral("first"));
    writeRecord(record("A", "second", "u", "p", "d"));
    EXPECT_EQ(field(1), QStringLiteral("second"));
}

TEST_F(ConfigFileOnDisk, SeveralLinesReadAsOneLineJoinedByCommas)
{
    // A readable scrambled line with commas in it, split into lines at them.
    QByteArray line;
    for (int i = 0; i < 200 && line.count(',') < 1; ++i)
        line = safeLine(record("A", QStringLiteral("server%1").arg(i), "login", "pass word", "db"),
                        PlantKey);
    ASSERT_GE(line.count(','), 1);
    writeFile(path(), line);
    const QStringList oneLine = fields();
    ASSERT_FALSE(oneLine[1].isEmpty());
    writeFile(path(), line.replace(',', "\r\n") + "\r\n");
    EXPECT_EQ(fields(), oneLine);
}

TEST_F(ConfigFileOnDisk, TabInsideAFieldIsDroppedWithoutADraw)
{
    QByteArray line = safeLine(record("A", "server", "login", "password", "database"), PlantKey);
    line.insert(40, '\t');
    line.insert(70, "\t\t");
    writeFile(path(), line);
    EXPECT_EQ(field(1), QStringLiteral("server"));
    EXPECT_EQ(field(2), QStringLiteral("login"));
    EXPECT_EQ(field(3), QStringLiteral("password"));
    EXPECT_EQ(field(4), QStringLiteral("database"));
}

TEST_F(ConfigFileOnDisk, ServerWithInnerBlanksKeepsThem)
{
    writeRecord(record("A", "  plant   main  server", "sa", "pw", "db"));
    EXPECT_EQ(field(1), QStringLiteral("plant   main  server"));
}

TEST_F(ConfigFileOnDisk, BlanksBesideACommaAreLost)
{
    // Blanks written around a comma vanish: the reader never sees them, so
    // they take no draw and the record reads as if they were not there.
    const QByteArray line =
        safeLine(record("A", "server", "login", "password", "database"), PlantKey);
    writeFile(path(), line.left(50) + "  ,  " + line.mid(50));
    const QString expected =
        UnscrambleConfig(QString::fromLatin1(line.left(50) + ',' + line.mid(50)), PlantKey);
    EXPECT_EQ(field(1), QStringLiteral("server"));
    EXPECT_EQ(field(2), CutConfigField(expected, 2));
    EXPECT_EQ(field(4), CutConfigField(expected, 4));
}

TEST_F(ConfigFileOnDisk, MissingUnreadableAndEmptyFiles)
{
    // Why not, in the platform's words, and the number the station ends with
    // when it cannot go on without the file.
    const Result<QString> missing = ReadConfigRecordFrom(path());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), QStringLiteral("File not found"));
    EXPECT_EQ(ConfigErrorNumber(missing.error()), ErrorNumber::FileNotFound);
    const Result<QString> folder = ReadConfigRecordFrom(dir.path()); // a folder is no file
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), QStringLiteral("Path/File access error"));
    EXPECT_EQ(ConfigErrorNumber(folder.error()), ErrorNumber::PathFileAccess);
    qputenv("STATION_SYSTEM_DIR", dir.path().toUtf8());
    const Result<QString> noPassword = ReadExitPassword();
    ASSERT_FALSE(noPassword.ok()) << "no made-up password for a file that is not there";
    EXPECT_EQ(noPassword.error(), QStringLiteral("File not found"));

    writeFile(path(), QByteArray());
    EXPECT_EQ(fields(), QStringList(6, QString()));
    const Result<QString> empty = ReadConfigRecordFrom(path());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), QString());
    writeFile(path(), "\r\n\r\n");
    EXPECT_EQ(fields(), QStringList(6, QString()));
}

TEST_F(ConfigFileOnDisk, RandomBytesNeverCrashAndGivePrintableFields)
{
    std::mt19937 rng(20240229);
    // Bytes that steer the reader (separators, quotes, line ends, blanks) come often.
    const QByteArray steering(",,\"\"\r\n  \t", 9);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes(int(rng() % 400), '\0');
        for (char& b : bytes)
            b = (rng() % 3 == 0) ? steering[int(rng() % steering.size())] : char(rng() % 256);
        const QString scrambled = ReadScrambledText(bytes);
        ASSERT_FALSE(scrambled.contains(u'\n') || scrambled.contains(u'\r'));
        const QString plain = UnscrambleConfig(scrambled, PlantKey);
        for (int n = 0; n <= 5; ++n) {
            const QString f = CutConfigField(plain, n);
            ASSERT_LE(f.size(), n == 0 ? 1 : 30);
            for (const QChar ch : f)
                ASSERT_TRUE(ch.unicode() >= 32 && ch.unicode() <= 126);
        }
        if (round % 100 == 0) { // through the file as well
            writeFile(path(), bytes);
            for (int n = 0; n <= 5; ++n)
                EXPECT_EQ(field(n), CutConfigField(plain, n));
        }
    }
}
