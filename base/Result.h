#pragma once

#include <QString>
#include <utility>
#include <variant>

// How the station's code reports what goes wrong: one style per layer.
//
//  - An error that stops the program (a component call that fails outright:
//    the configuration file unreadable, the database connection lost, a text
//    that is no date or number where the plant's rules need one) is a
//    StationError exception (base/StationError.h), in every layer. Only the
//    edges catch it: in the station every one (a handler, the start-up, the
//    event loop's edge) ends the program through Station::fail, which shows
//    its box; a tool prints it and exits 1.
//  - An ordinary failure that the caller handles comes back as a value:
//      db/      the database components' contract: bool, lastError() says why
//      config/  Result<T>: the value, or the reason in words for the
//               administrator
//      rules    (clock/, workers/, rolls/) answers, not failures: an optional
//               or an enum (no shift, a refusal)
//  - ui/ and station/ tell the operator through message boxes (MessageBox).
template <typename T = std::monostate> class [[nodiscard]] Result
{
public:
    Result() = default; // success (a default value)
    Result(T value) : value_(std::move(value)) {}
    static Result failure(QString why)
    {
        Result result;
        result.error_ = std::move(why);
        result.failed_ = true;
        return result;
    }
    // The failure of a step this one needed, passed on as this one's.
    template <typename U> static Result failure(const Result<U>& failed)
    {
        return failure(failed.error());
    }

    bool ok() const { return !failed_; }
    const T& value() const { return value_; }
    // Why it failed; empty on success.
    const QString& error() const { return error_; }

private:
    T value_{};
    QString error_;
    bool failed_ = false;
};
