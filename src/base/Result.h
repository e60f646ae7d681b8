#pragma once

#include <QString>
#include <utility>
#include <variant>

// How the station's code reports what goes wrong: two ways, one per kind.
//
//  - An error that ends the program (a component call that fails outright:
//    the database connection lost; a text that is no number where the
//    plant's rules need one; the configuration file gone when the start-up
//    reads it again) is a StationError exception (base/StationError.h).
//    Only the edges catch it: in the station every one (a handler, the
//    start-up, the event loop's edge) ends the program through
//    Station::fail, which shows its box; a tool prints it and exits 1. The
//    few handlers the plant lets go on after the database failed outright
//    run that step through station/DatabaseStep.h, the one place where it
//    becomes a Result.
//  - A failure the caller handles is a Result<T>: the value, or the reason
//    in words and, where the caller answers kinds apart, the failure's kind
//    (db/, config/, rules/, station/, printing/, preflight/, report/, the
//    tools).
//  - Not failures: the plant's rules (rules/, load/) answer with an
//    optional or an enum (no shift, a refusal); ui/ and station/ tell the
//    operator through message boxes (MessageBox).

// The kinds of failure a caller answers apart; None on success. The
// database's: a row whose key is there already (another station recorded the
// roll first), the database busy with another writer (a lock held past the
// wait, a deadlock the server ended by rolling back).
enum class FailureKind { None, DuplicateKey, Contention, Other };

template <typename T = std::monostate> class [[nodiscard]] Result
{
public:
    Result() = default; // success (a default value)
    Result(T value) : value_(std::move(value)) {}
    static Result failure(QString why, FailureKind kind = FailureKind::Other)
    {
        Result result;
        result.error_ = std::move(why);
        result.kind_ = kind == FailureKind::None ? FailureKind::Other : kind;
        return result;
    }
    // The failure of a step this one needed, passed on as this one's.
    template <typename U> static Result failure(const Result<U>& failed)
    {
        return failure(failed.error(), failed.kind());
    }

    bool ok() const { return kind_ == FailureKind::None; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return value_; }
    // The value taken out of a result that goes away (one that only moves,
    // such as a connection's owner).
    T value() && { return std::move(value_); }
    // Why it failed; empty on success.
    const QString& error() const { return error_; }
    FailureKind kind() const { return kind_; }

private:
    T value_{};
    QString error_;
    FailureKind kind_ = FailureKind::None;
};
