#pragma once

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

    // Writes LBLDN, LBLDATE1 and LBLDATE from the server's time. Raises
    // StationError when the server's time cannot be read or converted.
    void RefreshWorkDate();

    // Timer1's tick.
    void Timer1_Timer();

private:
    // The server's date-time text. A lost connection shows the "자료 관리" box
    // and ends the program; nothing is returned then.
    std::optional<QString> readServerTime();
    void writeWorkDateLabels(const QDateTime& serverTime);

    StationContext& ctx_;
    bool outageLogged_ = false;
};
