#pragma once

struct StationContext;

// The work date and shift labels, refreshed from the server's clock, and the
// half-second tick with its idle return.
class StationClock {
public:
    explicit StationClock(StationContext& context);

    // Writes LBLDN, LBLDATE1 and LBLDATE from the server's time. Raises
    // StationError when the server's time cannot be read or converted.
    void RefreshWorkDate();

    // Timer1's tick.
    void Timer1_Timer();

private:
    StationContext& ctx_;
    bool outageLogged_ = false;
};
