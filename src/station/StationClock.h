#pragma once

#include "base/Result.h"

#include <QString>
#include <optional>

class QDateTime;
struct StationContext;

// The work date and shift labels, refreshed from the server's clock, and the
// half-second tick with its idle return.
class StationClock
{
public:
    explicit StationClock(StationContext& context);

    // Writes LBLDN, LBLDATE1 and LBLDATE from the server's time. Fails,
    // saying why in the words the "자료 관리" box shows, when the server's
    // answer is no date and time ("Type mismatch"): no label changes, and
    // the caller tells the operator. Fails as well when the server's clock
    // cannot be read at all: it has then shown its box and ended the program
    // (stopped()), and the caller does nothing more.
    Result<> RefreshWorkDate();

    // The server's clock could not be read: its box was shown and the
    // program is ending.
    bool stopped() const { return stopped_; }

    // Timer1's tick.
    void Timer1_Timer();

private:
    // The server's date-time text. A clock that cannot be read (the
    // connection lost) shows the "자료 관리" box and ends the program;
    // nothing is returned then.
    std::optional<QString> readServerTime();
    void writeWorkDateLabels(const QDateTime& serverTime);

    StationContext& ctx_;
    bool outageLogged_ = false;
    bool stopped_ = false;
};
