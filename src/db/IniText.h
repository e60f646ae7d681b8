#pragma once

#include <QList>
#include <QString>
#include <utility>

using IniValues = QList<std::pair<QString, QString>>;

// Sets values in one section of an INI-style text (odbc.ini, freetds.conf)
// and leaves every other line, comment and blank exactly as it was.
//  - Section names and keys compare as unixODBC and FreeTDS compare them:
//    case does not count, and runs of blanks or tabs inside a key count as
//    one blank ("TDS  Version" is "tds version").
//  - Lines starting with '#' or ';' are comments, never keys.
//  - A key line that already holds the value is left untouched; one that
//    holds another value is rewritten with its indentation and key kept.
//    Every section of that name is updated (the readers merge them).
//  - A missing key goes after the last key line of the section's last
//    occurrence; a missing section is appended at the end, after one blank line.
//  - A key given a null value is removed from the section (every line of it).
// New lines are written as indent + key + " = " + value.
QString SetIniValues(const QString& text, const QString& section, const IniValues& values,
                     const QString& indent = QString());

// The key of a key line in the form used for comparison, or an empty text
// when the line is no key line.
QString IniKeyOf(const QString& line);
