#pragma once

#include <QByteArray>
#include <QFile>

// The process's peak resident memory (VmHWM) in KiB, or -1. Header only: the
// minimal yardstick program links nothing of the station.
inline long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
