#pragma once

#include "load/StationState.h"

// The station's state brought where a test starts from by the operator's own
// events, in the order the road allows: the state takes no other way.
namespace StateRoad
{

// Worker E001 chosen: the truck field is open.
inline void chooseWorker(StationState& state)
{
    state.rosterTouched(QStringLiteral("E001"), QStringLiteral("Worker 01\r\n(E001)"));
}

// A roll every test lets pass.
inline RollRules::RollFacts passingRoll()
{
    RollRules::RollFacts roll;
    roll.checkStatus = QStringLiteral("Y");
    return roll;
}

// Both roll fields open at once, as after a load ended with OK and the next
// one's truck entered: the merge roll field stays open from the load before.
inline void openBothRollFields(StationState& state)
{
    chooseWorker(state);
    state.truckEntered();
    state.lookedUp(kBaseRoll, passingRoll());
    state.rollPassed();
    state.mergeOpened();
    state.loadEnded();
    chooseWorker(state);
    state.truckEntered();
}

// The idle count after ms of ticks without a counted action.
inline void idleFor(StationState& state, qint32 ms)
{
    state.counted();
    state.ticked(ms);
}

} // namespace StateRoad
