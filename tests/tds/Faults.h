#pragma once

#include <QString>
#include <mutex>
#include <optional>
#include <vector>

// The faults a test asks for while the server runs (see main.cpp for the
// commands). Shared by every client's thread.
struct Fault {
    enum Kind { DropBefore, DropMid, DropAfter, Stall, Error };
    Kind kind = DropBefore;
    bool every = false; // else the first matching request only
    int number = 0;     // a stall's milliseconds, an error's number
    QString pattern;    // part of the request's text, any case; empty for every request
};

class Faults
{
public:
    // A fault, delay, refuse-logins or clear command: "ok", or "error: " and why.
    QString command(const QString& line);

    // The fault the request meets, if any; a one-shot fault is used up.
    std::optional<Fault> take(const QString& requestText);
    int delayMs() const;
    bool refuseLogins() const;

private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    int delayMs_ = 0;
    bool refuseLogins_ = false;
};
