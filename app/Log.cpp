/*
 * Writes a line to stderr as UTF-8 plus a newline, flushed at once; escapeForLog turns backslash,
 * CR and LF into two-character escapes so each text stays one line.
 */
#include "app/Log.h"

#include <cstdio>

void stationLog(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString escapeForLog(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u'\n')
            out += u"\\n";
        else
            out += c;
    }
    return out;
}
