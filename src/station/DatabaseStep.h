#pragma once

#include "base/Result.h"
#include "base/StationError.h"

#include <type_traits>

// A database step of the few handlers the plant lets carry on after the
// database failed outright: the roster load (its box, and the caller goes
// on) and the server's clock (its box, and the program ends its own way,
// with status 1, not through the error box every other handler ends with).
//
// The database components raise StationError for a call that fails outright
// (the connection lost, a database nothing can be written to any more).
// Everywhere else in the station that error reaches the handler's edge and
// ends the program. Here, and only here, it becomes a failure the handler
// answers: the Result's reason is the error's standard text, the text the
// "자료 관리" box shows. An ordinary failure the step answers itself (a query
// the server refused) is the step's own value, not a failure of the step.
//
// The clock's reader (db/ServerClockReader) reads on a thread of its own: the
// error of a read there is carried to the tick as it was raised, and raised
// again inside this step on the screen's thread.
//
// A step that returns nothing gives Result<>; one that returns a value gives
// Result<> of it.
template <typename Step> auto runDatabaseStep(Step&& step)
{
    using Value = std::invoke_result_t<Step&>;
    using Outcome = std::conditional_t<std::is_void_v<Value>, Result<>, Result<Value>>;
    try {
        if constexpr (std::is_void_v<Value>) {
            step();
            return Outcome();
        } else {
            return Outcome(step());
        }
    } catch (const StationError& error) {
        return Outcome::failure(error.message());
    }
}
