#include "db/ServerClockReader.h"

#include "base/Log.h"
#include "base/StationError.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/ServerDate.h"

MonotonicClock steadyClock()
{
    return [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
}

QString ServerClockReading::textOrRaise() const
{
    if (error)
        std::rethrow_exception(error);
    return text;
}

ServerClockReader::ServerClockReader(OpenSession open, MonotonicClock clock, QObject* parent)
    : QObject(parent), open_(std::move(open)), clock_(std::move(clock))
{
}

ServerClockReader::~ServerClockReader()
{
    stop();
}

bool ServerClockReader::readOnce()
{
    if (failed_)
        return false;
    ServerClockReading reading;
    if (!session_ && !openSession()) {
        // Shown in the same box with the same words as a lost connection.
        reading.error = std::make_exception_ptr(DbRecordset::connectionLostError());
    } else {
        try {
            reading.text = GetServerDateTime(*session_);
        } catch (...) {
            // Not answered here: the station's tick shows it, on its own thread.
            reading.error = std::current_exception();
        }
    }
    failed_ = bool(reading.error);
    reading.arrivedAtMs = clock_();
    emit answered(reading);
    return !failed_;
}

bool ServerClockReader::openSession()
{
    auto session = std::make_unique<DbSession>();
    if (const Result<> opened = open_(*session); !opened) {
        // The station's own session opened a moment ago: the server went
        // away since, or takes no second login. A clock that cannot be read
        // ends the station, as a lost one does; the log says why.
        stationLog(QStringLiteral("clock: its own connection to the server cannot be opened: %1")
                       .arg(escapeForLog(opened.error())),
                   LogPriority::Error);
        return false;
    }
    session_ = std::move(session);
    return true;
}

void ServerClockReader::start(std::chrono::milliseconds interval)
{
    if (thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this, interval] { run(interval); });
}

void ServerClockReader::stop()
{
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ServerClockReader::run(std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto next = std::chrono::steady_clock::now() + interval;
        lock.unlock();
        const bool goOn = readOnce();
        lock.lock();
        if (!goOn)
            return;
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}
