#pragma once

#include "base/Result.h"
#include "db/ServerClockReader.h"

#include <QString>
#include <optional>

class QDateTime;
struct StationContext;

// The work date and shift labels, refreshed from the server's clock, and the
// half-second tick with its idle return.
//
// Where the tick's time comes from depends on the engine. The embedded engine
// has no network: its GETDATE() is this machine's clock, and the tick reads it
// itself, on the screen's thread, as it always has. On the plant's SQL Server
// a read is a round trip (50 ms to a server in another building), and a tick
// that waited for it would hold a touch or a scanned key as long, twice a
// second: there the server's clock is read off the screen's thread
// (db/ServerClockReader), and the tick takes the latest answer, advanced by
// the time since it arrived on a monotonic clock. The shift and work-date
// rules still see the server's time, never this machine's wall clock.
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

    // From now on the tick reads no clock itself: it takes the answers a
    // ServerClockReader hands to serverClockRead(), whose instants are on
    // `clock`. RefreshWorkDate still reads the server's clock directly.
    void followServerClock(MonotonicClock clock);
    // An answer of the reader, on the screen's thread; the latest one counts.
    void serverClockRead(const ServerClockReading& reading);

private:
    // The server's date-time text a tick works with, and how long ago the
    // server gave it (0 when read on the tick itself).
    struct ServerTime {
        QString text;
        qint64 ageMs = 0;
    };

    // The server's date-time text, read on the screen's thread. A clock that
    // cannot be read (the connection lost) shows the "자료 관리" box and ends
    // the program; nothing is returned then.
    std::optional<QString> readServerTime();
    // The latest answer of the reader, or nothing before the first one. A
    // read that failed outright is shown and ends the program as above.
    std::optional<ServerTime> latestServerTime();
    // The text of a read, or, for a clock that cannot be read, its box and
    // the program's end.
    std::optional<QString> textOrEnd(const Result<QString>& text);
    void writeWorkDateLabels(const QDateTime& serverTime);

    StationContext& ctx_;
    MonotonicClock followed_;                  // set: the tick takes the reader's answers
    std::optional<ServerClockReading> latest_; // the reader's latest answer
    bool outageLogged_ = false;
    bool stopped_ = false;
};
