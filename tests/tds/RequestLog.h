#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <mutex>

// Every request as it arrives, one JSON object a line, written and flushed
// before the request is answered: a client that has its answer finds its
// request in the file.
class RequestLog
{
public:
    ~RequestLog();
    bool open(const QString& path);
    // Adds "seq" (from 1, in arrival order over every client) and writes.
    void write(QJsonObject entry);

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
    qint64 seq_ = 0;
};
