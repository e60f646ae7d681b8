#pragma once

#include <cstddef>
#include <ctime>

// The workstation's local time as "yyyy-MM-dd HH:mm:ss", the form the station
// reads back from GETDATE(). The clock is read twice a second: the C library
// formats it for a fraction of what a QDateTime and its format text cost.
// Plain C++ so the SQLite extension module can use it without Qt.
struct LocalTimeText {
    char text[32];
    std::size_t size;
};

inline LocalTimeText localTimeText()
{
    // Formatted once per second: within a second the text cannot change.
    thread_local std::time_t formatted = -1;
    thread_local LocalTimeText result{};
    const std::time_t now = std::time(nullptr);
    if (now != formatted) {
        std::tm local{};
        localtime_r(&now, &local);
        result.size = std::strftime(result.text, sizeof result.text, "%Y-%m-%d %H:%M:%S", &local);
        formatted = now;
    }
    return result;
}
