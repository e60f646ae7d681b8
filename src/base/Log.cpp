/*
 * Writes log lines to standard error, prefixed with the syslog priority in angle brackets only
 * when standard error is the journal's stream, and escapes line breaks so one message stays one
 * line.
 */
#include "base/Log.h"

#include <cstdio>
#include <sys/stat.h>

bool logGoesToJournal()
{
    // Computed once: JOURNAL_STREAM is "device:inode", and both must parse and match stderr's
    // fstat, so a variable inherited by a redirected stderr gives false.
    static const bool journal = [] {
        const QByteArray stream = qgetenv("JOURNAL_STREAM");
        const qsizetype colon = stream.indexOf(':');
        struct stat st {
        };
        if (colon <= 0 || ::fstat(2, &st) != 0)
            return false;
        bool devOk = false, inoOk = false;
        const qulonglong dev = stream.left(colon).toULongLong(&devOk);
        const qulonglong ino = stream.mid(colon + 1).toULongLong(&inoOk);
        return devOk && inoOk && dev == qulonglong(st.st_dev) && ino == qulonglong(st.st_ino);
    }();
    return journal;
}

void stationLog(const QString& line, LogPriority priority)
{
    QByteArray bytes;
    if (logGoesToJournal())
        bytes = '<' + QByteArray::number(int(priority)) + '>';
    bytes += line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // Flushed per line so nothing waits in a buffer if the program ends abruptly.
    std::fflush(stderr);
}

QString escapeForLog(const QString& text)
{
    // Most texts have nothing to escape and go as they are; the others are
    // copied in runs between the characters that need it.
    qsizetype from = 0;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t* escaped = c == u'\\'   ? u"\\\\"
                                  : c == u'\r' ? u"\\r"
                                  : c == u'\n' ? u"\\n"
                                               : nullptr;
        if (!escaped)
            continue;
        // out stays null until the first escape; e.g. "a\nb" becomes "a", then "\\n", then the
        // tail "b".
        if (out.isNull())
            out.reserve(text.size() + 16);
        out.append(QStringView(text).mid(from, i - from)).append(QStringView(escaped));
        from = i + 1;
    }
    if (out.isNull())
        return text;
    out.append(QStringView(text).mid(from));
    return out;
}
