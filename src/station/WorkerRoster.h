#pragma once

#include "load/TeamRoster.h"

#include <QString>
#include <QtGlobal>

struct StationContext;

// The team roster on the worker panel and the choice of the worker. The
// roster is kept in a TeamRoster and shown in the grid, the chosen team and
// worker in the state (load/StationState).
class WorkerRoster
{
public:
    explicit WorkerRoster(StationContext& context);

    void LoadTeamRoster(const QString& teamCode);
    QString CurrentTeamCode();
    void cmdWORKER_TEAM_Click(qint16 index);
    void cmdMOVE_Click(qint16 index);
    void LBLWORKER_Click(); // reopens the worker panel
    void SPWORKER_Click();  // a touch on the worker panel's frame: same
    void SS2_Click(int col, int row);
    void BTNCLOSE_Click();

    // The chosen worker's code and name as the state has them.
    void showWorker();

    // The roster last loaded, as the grid shows it.
    const TeamRoster& roster() const { return roster_; }

private:
    StationContext& ctx_;
    TeamRoster roster_;
};
