// libFuzzer target: any bytes as the configuration file. The reader never
// fails on content, every field is cut and stripped as the record's layout
// says, and what the writer lays out reads back field for field.
#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>

namespace
{

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool printable(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));

    // Reading: scrambled text, record, fields.
    const QString scrambled = ReadScrambledText(content);
    const QString record = UnscrambleConfig(scrambled);
    check(printable(record));
    for (int n = -1; n <= ConfigFieldCount; ++n) {
        const QString field = CutConfigField(record, n);
        if (n < 0 || n >= ConfigFieldCount) {
            check(field.isEmpty());
        } else if (n == 0) {
            check(field.size() <= 1);
        } else {
            check(field.size() <= ConfigSlotWidth);
            check(!field.startsWith(u' ') && !field.endsWith(u' '));
        }
    }
    (void)KeyHash(QString::fromLatin1(content));

    // Scrambling is undone by descrambling for printable text.
    const QString plain = QString::fromLatin1(content).left(200);
    if (printable(plain))
        check(UnscrambleConfig(ScrambleConfig(plain)) == plain);

    // Writing: the bytes split into a record; a layout the writer accepts
    // must read back to the same fields.
    const QList<QByteArray> parts = content.split('\n');
    if (parts.size() >= 4) {
        ConfigRecord r{QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                       QString::fromLatin1(parts[2]), QString::fromLatin1(parts[3]),
                       parts.size() > 4 ? QString::fromLatin1(parts[4]) : QString()};
        const Result<QByteArray> text = LayOutConfigFile(r);
        if (text.ok()) {
            const QString back = UnscrambleConfig(ReadScrambledText(text.value()));
            check(CutConfigField(back, 1) == r.server);
            check(CutConfigField(back, 2) == r.login);
            check(CutConfigField(back, 3) == r.password);
            check(CutConfigField(back, 4) == r.database);
            check(CutConfigField(back, 5) == r.exitPassword);
        }
    }
    return 0;
}
