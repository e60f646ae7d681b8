#pragma once

#include <QString>
#include <QtGlobal>

struct StationContext;

// The team roster on the worker panel and the choice of the worker.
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

private:
    StationContext& ctx_;
};
