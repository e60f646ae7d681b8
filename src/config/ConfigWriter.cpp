#include "config/ConfigWriter.h"

#include "base/AtomicFile.h"
#include "config/ConfigRandom.h"

#include <array>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr int FirstPrintable = 32;
constexpr int LastPrintable = 126;
constexpr int RingSize = LastPrintable - FirstPrintable + 1;

// How the reader sees the scrambled text, as an automaton over its characters.
// A field is written either plain (U: no comma, must not begin with a quote)
// or in double quotes (Q: may hold commas, no quote). The reader strips blanks
// at both ends of every field, so no field may begin or end with a blank.
enum State : int {
    UStart,    // at the start of a plain field
    UMid,      // inside a plain field, last character not a blank
    UMidBlank, // inside a plain field, last character a blank
    QStart,    // at the start of a quoted field
    QMid,
    QMidBlank,
    StateCount
};
using Mask = quint8;
constexpr Mask bit(int s)
{
    return static_cast<Mask>(1u << s);
}
constexpr Mask FieldStart = bit(UStart) | bit(QStart);
constexpr Mask Accepting = bit(UStart) | bit(UMid) | bit(QStart) | bit(QMid);

// Calls f(next state, comma ends a field) for each way the reader can take c.
template <typename F> void forEachTransition(int s, char16_t c, bool recordStart, F&& f)
{
    const bool quoted = s >= QStart;
    if (c == u',') {
        // A field may end here unless it would end with a blank, or it is the
        // record's first field and empty (the reader drops a leading empty field).
        if (!recordStart && s != UMidBlank && s != QMidBlank) {
            f(UStart, true);
            f(QStart, true);
        }
        if (quoted)
            f(QMid, false);
        return;
    }
    if (c == u'"') {
        if (s == UMid || s == UMidBlank)
            f(UMid, false); // a quote inside a plain field is kept as it is
        return;
    }
    if (c == u' ') {
        if (s == UMid || s == UMidBlank)
            f(UMidBlank, false);
        else if (s == QMid || s == QMidBlank)
            f(QMidBlank, false);
        return;
    }
    f(quoted ? QMid : UMid, false);
}

Mask stepMask(Mask m, char16_t c, bool recordStart)
{
    Mask next = 0;
    for (int s = 0; s < StateCount; ++s) {
        if (m & bit(s))
            forEachTransition(s, c, recordStart, [&](int t, bool) { next |= bit(t); });
    }
    return next;
}

// The file line for a scrambled text the automaton accepts; empty if none.
QByteArray encodeLine(const QString& scrambled)
{
    struct Step {
        qint8 from = -1;
        bool separator = false;
    };
    const qsizetype n = scrambled.size();
    std::vector<std::array<Step, StateCount>> pred(n + 1);
    std::vector<Mask> reach(n + 1, 0);
    reach[0] = FieldStart;
    for (qsizetype i = 0; i < n; ++i) {
        for (int s = 0; s < StateCount; ++s) {
            if (!(reach[i] & bit(s)))
                continue;
            forEachTransition(s, scrambled[i].unicode(), i == 0, [&](int t, bool sep) {
                if (!(reach[i + 1] & bit(t))) {
                    reach[i + 1] |= bit(t);
                    pred[i + 1][t] = Step{static_cast<qint8>(s), sep};
                }
            });
        }
    }
    int state = -1;
    for (int s = 0; s < StateCount; ++s) {
        if ((reach[n] & Accepting & bit(s)) && state < 0)
            state = s;
    }
    if (state < 0)
        return {};
    std::vector<int> states(n + 1);
    std::vector<bool> separators(n + 1, false);
    for (qsizetype i = n; i > 0; --i) {
        states[i] = state;
        separators[i] = pred[i][state].separator;
        state = pred[i][state].from;
    }
    states[0] = state;

    QByteArray line;
    bool inQuotes = states[0] == QStart;
    if (inQuotes)
        line += '"';
    for (qsizetype i = 0; i < n; ++i) {
        if (separators[i + 1]) {
            if (inQuotes)
                line += '"';
            line += ',';
            inQuotes = states[i + 1] == QStart;
            if (inQuotes)
                line += '"';
        } else {
            line += static_cast<char>(scrambled[i].unicode());
        }
    }
    if (inQuotes)
        line += '"';
    return line;
}

struct Slot {
    QString name;
    qsizetype start = 0;
    std::vector<QString> options; // plain texts this slot may hold
};

QString fieldName(int n)
{
    switch (n) {
    case 1:
        return QStringLiteral("server");
    case 2:
        return QStringLiteral("login name");
    case 3:
        return QStringLiteral("password");
    case 4:
        return QStringLiteral("database name");
    case 5:
        return QStringLiteral("exit password");
    default:
        return QStringLiteral("field 0");
    }
}

QString checkValue(int n, const QString& value)
{
    if (value.size() > ConfigSlotWidth)
        return QStringLiteral("the %1 is longer than %2 characters")
            .arg(fieldName(n))
            .arg(ConfigSlotWidth);
    for (const QChar ch : value) {
        if (ch.unicode() < FirstPrintable || ch.unicode() > LastPrintable)
            return QStringLiteral("the %1 holds a character the file cannot keep "
                                  "(only letters, digits, blanks and ASCII punctuation)")
                .arg(fieldName(n));
    }
    // The station's keypad is the only keyboard at the loading bay: an exit
    // password it cannot type would leave the station with no way out.
    if (n == 5) {
        for (const QChar ch : value) {
            if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'-' ||
                  ch == u'.'))
                return QStringLiteral("the exit password holds a character the station's keypad "
                                      "cannot type (only A to Z, 0 to 9, \"-\" and \".\")");
        }
    }
    if (value.startsWith(u' ') || value.endsWith(u' '))
        return QStringLiteral("the %1 begins or ends with a blank, which the station strips "
                              "when it reads the file")
            .arg(fieldName(n));
    return {};
}

Result<QByteArray> refuse(const QString& why)
{
    return Result<QByteArray>::failure(why);
}

} // namespace

Result<QByteArray> LayOutConfigFile(const ConfigRecord& record, const QString& key)
{
    const std::array<QString, ConfigFieldCount> values = {QString(),       record.server,
                                                          record.login,    record.password,
                                                          record.database, record.exitPassword};
    int last = 0; // the last field with a value: the record may end there
    for (int n = 1; n < ConfigFieldCount; ++n) {
        const QString why = checkValue(n, values[n]);
        if (!why.isEmpty())
            return refuse(why);
        if (!values[n].isEmpty())
            last = n;
    }

    // Field 0 is never read: any printable character, letters and digits first.
    std::vector<Slot> slotList;
    Slot first{fieldName(0), 0, {}};
    const QString preferred =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (const QChar ch : preferred)
        first.options.emplace_back(ch);
    for (int c = FirstPrintable; c <= LastPrintable; ++c) {
        if (!preferred.contains(QChar(c)))
            first.options.emplace_back(QChar(c));
    }
    slotList.push_back(first);
    for (int n = 1; n <= last; ++n) {
        Slot slot{fieldName(n), 1 + (n - 1) * ConfigSlotWidth, {}};
        const qsizetype room = ConfigSlotWidth - values[n].size();
        for (qsizetype before = 0; before <= room; ++before) {
            // Inside the record a slot is full width; the last one may end early.
            const qsizetype minAfter = n == last ? 0 : room - before;
            for (qsizetype after = room - before; after >= minAfter; --after)
                slot.options.push_back(QString(before, u' ') + values[n] + QString(after, u' '));
        }
        slotList.push_back(slot);
    }

    // The draws of every position, so each option is scrambled where it lies.
    ConfigRandom random;
    random.reset(-1);
    random.seed(KeyHash(key));
    std::vector<int> draws(1 + ConfigSlotWidth * (ConfigFieldCount - 1));
    for (int& k : draws)
        k = random.nextBelow(RingSize);
    const auto scrambledAt = [&](qsizetype pos, QChar plain) {
        return static_cast<char16_t>(FirstPrintable +
                                     (plain.unicode() - FirstPrintable + draws[pos]) % RingSize);
    };

    // Over the slotList, the sets of reader states each choice so far can reach
    // (at most 64), each with the choice that first reached it.
    struct Choice {
        Mask before;
        std::size_t option;
    };
    std::vector<std::map<Mask, Choice>> layers(slotList.size());
    std::vector<Mask> current = {FieldStart};
    for (std::size_t f = 0; f < slotList.size(); ++f) {
        const Slot& slot = slotList[f];
        for (const Mask before : current) {
            for (std::size_t o = 0; o < slot.options.size(); ++o) {
                Mask m = before;
                const QString& text = slot.options[o];
                for (qsizetype j = 0; j < text.size() && m; ++j)
                    m = stepMask(m, scrambledAt(slot.start + j, text[j]), slot.start + j == 0);
                if (f + 1 == slotList.size())
                    m &= Accepting;
                if (m && !layers[f].contains(m))
                    layers[f].emplace(m, Choice{before, o});
            }
        }
        if (layers[f].empty())
            return refuse(QStringLiteral("the %1 cannot be stored: in every layout the file's "
                                         "reading rules (blanks beside commas, quotes) would "
                                         "change its scrambled text; a different %1 avoids this")
                              .arg(slot.name));
        current.clear();
        for (const auto& entry : layers[f])
            current.push_back(entry.first);
    }

    std::vector<std::size_t> chosen(slotList.size());
    Mask m = layers.back().begin()->first;
    for (std::size_t f = slotList.size(); f-- > 0;) {
        const Choice& c = layers[f].at(m);
        chosen[f] = c.option;
        m = c.before;
    }
    QString plain;
    for (std::size_t f = 0; f < slotList.size(); ++f)
        plain += slotList[f].options[chosen[f]];

    const QString scrambled = ScrambleConfig(plain, key);
    const QByteArray content = encodeLine(scrambled) + '\n';

    // Read it back as the station will before handing it out.
    const QString readBack = UnscrambleConfig(ReadScrambledText(content), key);
    for (int n = 1; n < ConfigFieldCount; ++n) {
        if (CutConfigField(readBack, n) != values[n])
            return refuse(
                QStringLiteral("internal error: the %1 does not read back").arg(fieldName(n)));
    }
    return content;
}

Result<> WriteConfigFile(const QString& path, const QByteArray& content)
{
    // Owner-only even while it is written: the file holds the database password.
    // A file rewritten by root stays with the user it was given to (the
    // station's), or the station could no longer read it.
    return atomicReplace(path, content, S_IRUSR | S_IWUSR, true);
}
