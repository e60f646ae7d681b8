#pragma once

#include <QtGlobal>

struct StationContext;
class RollChecking;
class StationClock;
class WorkerRoster;

// The team-group buttons, the password panel toggle and the Exit button.
class FunctionButtons
{
public:
    FunctionButtons(StationContext& context, RollChecking& rolls, StationClock& clock,
                    WorkerRoster& workers);

    void BTN_S_Click(qint16 index);
    void LBL_DblClick();
    void cmdEXIT_Click();

private:
    StationContext& ctx_;
    RollChecking& rolls_;
    StationClock& clock_;
    WorkerRoster& workers_;
};
