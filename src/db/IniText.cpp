/*
 * Sets or removes keys in one section of INI-style text. It splits the text into lines and their
 * endings, rewrites or marks the matching key lines in every occurrence of the section, and
 * inserts missing keys after the last key of the last occurrence. If the section is missing, it is
 * appended first. Unmarked lines are then rejoined with their own endings.
 */
#include "db/IniText.h"

#include <QStringList>
#include <optional>

namespace
{

// simplified() trims the name and turns each run of whitespace into one blank, so "TDS  Version"
// becomes "tds version".
QString normalise(const QString& name)
{
    return name.simplified().toLower();
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'#') || t.startsWith(u';');
}

// The section a header line opens, or nothing if the line is no header.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    // Anything after the first ']' is ignored, so "[odbc] ; note" still opens "odbc".
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return normalise(t.mid(1, close - 1));
}

QString valueOf(const QString& line)
{
    // This is only called on key lines, which always hold an '='.
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

} // namespace

QString IniKeyOf(const QString& line)
{
    if (isComment(line) || sectionOf(line))
        return {};
    const qsizetype eq = line.indexOf(u'=');
    // A line with no '=' or with '=' first has no key: eq is -1 or 0.
    if (eq <= 0)
        return {};
    return normalise(line.left(eq));
}

QString SetIniValues(const QString& text, const QString& section, const IniValues& values,
                     const QString& indent)
{
    // Split into lines keeping each line's own ending, so untouched lines
    // come back byte for byte.
    QStringList lines;
    QStringList endings;
    qsizetype start = 0;
    // A last line with no newline gets an empty ending, so none is added on output.
    while (start < text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0) {
            lines << text.mid(start);
            endings << QString();
            break;
        }
        qsizetype contentEnd = nl;
        // For a CRLF file the '\r' stays in the ending, not in the line.
        if (contentEnd > start && text[contentEnd - 1] == u'\r')
            --contentEnd;
        lines << text.mid(start, contentEnd - start);
        endings << text.mid(contentEnd, nl + 1 - contentEnd);
        start = nl + 1;
    }

    const QString wanted = normalise(section);
    QList<bool> found(values.size(), false);
    QList<bool> removed(lines.size(), false);
    qsizetype insertAt = -1; // after the last key line (or header) of the last occurrence
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i])) {
            // A header of another name ends the wanted section, so its keys are never touched.
            inSection = *name == wanted;
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        const QString key = IniKeyOf(lines[i]);
        if (key.isEmpty())
            continue;
        // Blank and comment lines do not move insertAt, so new keys go after the last key and not
        // after trailing blanks.
        insertAt = i + 1;
        for (qsizetype v = 0; v < values.size(); ++v) {
            if (normalise(values[v].first) != key)
                continue;
            found[v] = true;
            if (values[v].second.isNull()) {
                removed[i] = true;
            } else if (valueOf(lines[i]) != values[v].second) {
                const QString& line = lines[i];
                qsizetype lead = 0;
                while (lead < line.size() && line[lead].isSpace())
                    ++lead;
                const QString keyText = line.mid(lead, line.indexOf(u'=') - lead).trimmed();
                lines[i] = line.left(lead) + keyText + QStringLiteral(" = ") + values[v].second;
            }
        }
    }

    QStringList added;
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (!found[v] && !values[v].second.isNull())
            added << indent + values[v].first + QStringLiteral(" = ") + values[v].second;
    }
    QString lineEnding = QStringLiteral("\n");
    // New lines take the first ending found in the text, so a CRLF file stays CRLF; the text "a"
    // alone gives "\n".
    for (const QString& e : endings) {
        if (!e.isEmpty()) {
            lineEnding = e;
            break;
        }
    }
    if (insertAt < 0) {
        // Example: "[b]\nx=1" has an empty last ending, so the "x=1" line gets "\n" before a blank
        // line and "[a]" are appended.
        if (!lines.isEmpty() && endings.last().isEmpty())
            endings.last() = lineEnding; // the old last line needs its end now
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
            lines << QString();
            endings << lineEnding;
        }
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        endings << lineEnding;
        insertAt = lines.size();
        removed.resize(lines.size(), false);
    }
    // Example: "[a]\nx=1" puts insertAt at 2, the line count, so "x=1" needs an ending before new
    // keys follow it.
    if (!added.isEmpty() && insertAt == lines.size() && !lines.isEmpty() &&
        endings.last().isEmpty())
        endings.last() = lineEnding;
    for (qsizetype a = 0; a < added.size(); ++a) {
        lines.insert(insertAt + a, added[a]);
        endings.insert(insertAt + a, lineEnding);
        // removed is kept aligned with lines so the output loop's indexes match.
        removed.insert(insertAt + a, false);
    }

    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!removed[i])
            out += lines[i] + endings[i];
    return out;
}
