/*
 * Opens the log file for writing, then appends each entry as one compact JSON line with its
 * sequence number, flushed at once under a mutex.
 */
#include "RequestLog.h"

#include <QJsonDocument>

RequestLog::~RequestLog()
{
    if (file_)
        std::fclose(file_);
}

bool RequestLog::open(const QString& path)
{
    file_ = std::fopen(path.toLocal8Bit().constData(), "w");
    return file_ != nullptr;
}

void RequestLog::write(QJsonObject entry)
{
    std::lock_guard lock(mutex_);
    // The number is taken before the file check, so arrivals are counted even when no file is
    // open.
    entry.insert(QStringLiteral("seq"), double(++seq_));
    if (!file_)
        return;
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), file_);
    std::fflush(file_);
}
