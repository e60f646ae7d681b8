#pragma once

#include "base/Result.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DbSession;

// Milliseconds on a clock that only runs forward: never set, never moved with
// this machine's wall clock. The reader stamps each answer on it and the tick
// measures the answer's age on it; tests pass one they move themselves.
using MonotonicClock = std::function<qint64()>;
// This machine's steady clock.
MonotonicClock steadyClock();

// One read of the server's clock and the instant its answer arrived.
struct ServerClockReading {
    // GetServerDateTime's text: the server's date and time, or the empty
    // text when the server gave no row.
    QString text;
    // The read failed outright (the connection gone, or never opened): the
    // error it raised, carried to the thread that takes the reading.
    std::exception_ptr error;
    qint64 arrivedAtMs = 0; // on the reader's MonotonicClock

    // The text; a read that failed outright raises its error again here, on
    // the taker's thread (a StationError, as GetServerDateTime raises it).
    QString textOrRaise() const;
};

// Reads the plant server's clock off the screen's thread, so a tick never
// waits for a round trip: on a connection of its own (a FreeTDS connection is
// one request at a time, and the station's carries the scans), opened as the
// station opens its session, on a thread of its own, every interval.
//
// Each answer goes out through answered() with the monotonic instant it
// arrived; the station connects it to the screen's thread with a queued
// connection. A read that fails outright is handed on the same way, and the
// reading stops there: the station shows it and ends.
class ServerClockReader : public QObject
{
    Q_OBJECT
public:
    // Opens the reader's session the way the station opened its own.
    using OpenSession = std::function<Result<>(DbSession&)>;

    ServerClockReader(OpenSession open, MonotonicClock clock, QObject* parent = nullptr);
    // Stops the reading (see stop()).
    ~ServerClockReader() override;
    ServerClockReader(const ServerClockReader&) = delete;
    ServerClockReader& operator=(const ServerClockReader&) = delete;

    // The clock the answers' instants are on.
    const MonotonicClock& clock() const { return clock_; }

    // Reads on the reader's own thread: at once, then every interval (from
    // the start of one read to the start of the next; a read that takes
    // longer is followed at once), until stop() or a read that failed outright.
    void start(std::chrono::milliseconds interval);
    // Ends the reading. A read under way is waited for: the session's
    // statement timeout bounds it.
    void stop();

    // One read on the caller's thread, as the reader's thread makes each:
    // the session opened at the first, the server's clock read, the answer
    // handed to answered(). Returns whether reading may go on: false once a
    // read failed outright. Tests drive the reader with it, synchronously;
    // never while the reader's thread runs.
    bool readOnce();

signals:
    void answered(const ServerClockReading& reading);

private:
    void run(std::chrono::milliseconds interval);
    bool openSession();

    OpenSession open_;
    MonotonicClock clock_;
    std::unique_ptr<DbSession> session_; // opened by the first read
    bool failed_ = false;                // a read failed outright: no more
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};
