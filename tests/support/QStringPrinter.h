#pragma once

#include <QString>
#include <ostream>

// Readable texts in the failure reports and in the list of cases: a QString
// as its characters in quotes, where gtest would otherwise print the object's
// bytes. Line ends, tabs and other control characters, quotes and
// backslashes are written as in the test's own literal, so "ON\r\nDELETE"
// reads as one line.
inline void PrintTo(const QString& text, std::ostream* os)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\r':
            shown += QLatin1String("\\r");
            break;
        case u'\n':
            shown += QLatin1String("\\n");
            break;
        case u'\t':
            shown += QLatin1String("\\t");
            break;
        case u'"':
        case u'\\':
            shown += u'\\';
            shown += c;
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
    }
    *os << '"' << shown.toStdString() << '"';
}
