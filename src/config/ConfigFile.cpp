#include "config/ConfigFile.h"

#include "base/Log.h"
#include "base/PlantText.h"
#include "base/StationError.h"
#include "config/ConfigRandom.h"

#include <QFile>
#include <QFileInfo>

namespace
{

constexpr int FieldCut = 255;
constexpr int FirstPrintable = 32;
constexpr int LastPrintable = 126;
constexpr int RingSize = LastPrintable - FirstPrintable + 1; // 95

bool isPrintable(char16_t c)
{
    return c >= FirstPrintable && c <= LastPrintable;
}

// Generator in its fixed starting state, seeded with the key's hash: the same
// key always gives the same sequence of draws.
ConfigRandom keyedGenerator(const QString& key)
{
    ConfigRandom random;
    random.reset(-1);
    random.seed(KeyHash(key));
    return random;
}

// Reads one field of a line starting at pos; leaves pos on the comma that
// ended it, or at the end of the line.
QString readField(const QString& line, qsizetype& pos)
{
    const qsizetype end = line.size();
    while (pos < end && line[pos] == u' ')
        ++pos;
    QString field;
    if (pos < end && line[pos] == u'"') {
        // Quoted: up to the closing quote (or the line end); anything after
        // the closing quote up to the next comma is not part of the field.
        const qsizetype close = line.indexOf(u'"', pos + 1);
        const qsizetype stop = close < 0 ? end : close;
        field = line.mid(pos + 1, stop - pos - 1);
        pos = stop;
        while (pos < end && line[pos] != u',')
            ++pos;
    } else {
        const qsizetype comma = line.indexOf(u',', pos);
        const qsizetype stop = comma < 0 ? end : comma;
        field = line.mid(pos, stop - pos);
        pos = stop;
    }
    return trimSpaces(field.left(FieldCut));
}

} // namespace

QString DefaultExitPassword()
{
    return QStringLiteral("3917");
}

QString GetSystemDir()
{
    QString dir = qEnvironmentVariable("STATION_SYSTEM_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/etc");
    while (dir.endsWith(u'/'))
        dir.chop(1);
    return dir; // "/" becomes "", so dir + "/" + name still names the root
}

QString ConfigFilePath()
{
    return GetSystemDir() + u'/' + QLatin1StringView(ConfigFileName);
}

namespace
{

// Why the file cannot be read, in the platform's words (its standard texts
// for the error numbers the station shows with them).
const char* const kMissingText = "File not found";
const char* const kUnreadableText = "Path/File access error";

} // namespace

Result<QString> ReadConfigRecordFrom(const QString& path, const QString& key)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        return Result<QString>::failure(QString::fromLatin1(kMissingText));
    // The failure's text is the plant's own and names no file; the log says
    // which file and why, so support knows what to fix.
    const auto accessError = [&](const QString& cause) {
        stationLog(QStringLiteral("configuration: %1 cannot be read: %2").arg(path, cause));
        return Result<QString>::failure(QString::fromLatin1(kUnreadableText));
    };
    if (QFileInfo(path).isDir())
        return accessError(QStringLiteral("it is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        return accessError(file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return accessError(file.errorString());
    file.close();
    return UnscrambleConfig(ReadScrambledText(content), key);
}

int ConfigErrorNumber(const QString& why)
{
    return why == QLatin1StringView(kMissingText) ? ErrorNumber::FileNotFound
                                                  : ErrorNumber::PathFileAccess;
}

Result<QString> ReadExitPassword()
{
    const Result<QString> record = ReadConfigRecordFrom(ConfigFilePath());
    if (!record)
        return record;
    const QString password = CutConfigField(record.value(), 5);
    return password.isEmpty() ? DefaultExitPassword() : password;
}

QString ReadScrambledText(const QByteArray& content)
{
    const QString text = QString::fromLatin1(content);
    QString scrambled;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        // A line ends at LF, CR LF or a lone CR.
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != u'\n' && text[lineEnd] != u'\r')
            ++lineEnd;
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        const bool crLf =
            lineEnd + 1 < text.size() && text[lineEnd] == u'\r' && text[lineEnd + 1] == u'\n';
        lineStart = lineEnd + (crLf ? 2 : 1);

        if (line.isEmpty())
            continue; // an empty line holds no field
        qsizetype pos = 0;
        for (;;) {
            const QString field = readField(line, pos);
            if (!scrambled.isEmpty())
                scrambled += u',';
            scrambled += field;
            if (pos >= line.size())
                break;
            ++pos; // the comma; a comma at the line end leaves one empty field
        }
    }
    return scrambled;
}

QString CutConfigField(const QString& record, int n)
{
    if (n == 0)
        return record.left(1);
    if (n < 1 || n >= ConfigFieldCount)
        return {};
    return trimSpaces(record.mid(1 + (n - 1) * ConfigSlotWidth, ConfigSlotWidth));
}

QString ConfigKey()
{
    return QStringLiteral(ROLLCHECK_CONFIG_KEY);
}

qint32 KeyHash(const QString& text)
{
    quint32 h = 0;
    int s1 = 0;
    int s2 = 0;
    for (const QChar ch : text) {
        const quint32 a = ch.unicode();
        h ^= (a << s1) ^ (a << s2);
        s1 = (s1 + 7) % 19;
        s2 = (s2 + 13) % 23;
    }
    return static_cast<qint32>(h);
}

namespace
{
// Each printable character moves along the ring of the 95 printable ones by
// the generator's next draw: forward to scramble, back to unscramble. Anything
// else is dropped without a draw, so what follows reads as if it were absent.
QString shiftAlongRing(const QString& text, const QString& key, int direction)
{
    ConfigRandom random = keyedGenerator(key);
    QString shifted;
    shifted.reserve(text.size());
    for (const QChar ch : text) {
        const int c = ch.unicode();
        if (!isPrintable(c))
            continue;
        int d = c + direction * random.nextBelow(RingSize);
        if (d < FirstPrintable)
            d += RingSize;
        else if (d > LastPrintable)
            d -= RingSize;
        shifted += QChar(d);
    }
    return shifted;
}
} // namespace

QString UnscrambleConfig(const QString& scrambled, const QString& key)
{
    return shiftAlongRing(scrambled, key, -1);
}

QString ScrambleConfig(const QString& plain, const QString& key)
{
    return shiftAlongRing(plain, key, +1);
}
