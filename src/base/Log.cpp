#include "base/Log.h"

#include <cstdio>

void stationLog(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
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
