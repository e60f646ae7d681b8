#pragma once

#include <QString>
#include <stdexcept>

// An error raised by a component call that fails outright (the configuration
// file unreadable, the database connection lost, ...). It carries a number and
// the standard message text for it, which the error boxes show.
class StationError : public std::runtime_error
{
public:
    StationError(int number, const QString& message);
    int number() const { return number_; }
    QString message() const { return message_; }

private:
    int number_;
    QString message_;
};

// Numbers of the errors the station raises itself.
namespace ErrorNumber
{
inline constexpr int FileNotFound = 53;      // configuration file missing
inline constexpr int PathFileAccess = 75;    // configuration file unreadable
inline constexpr int TypeMismatch = 13;      // a text that is not a date and time
inline constexpr int ConnectionLost = 3709;  // the database connection is gone
inline constexpr int DatabaseFailure = 3146; // the database component failed outright
} // namespace ErrorNumber
