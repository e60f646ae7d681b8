#include "station/WorkerRoster.h"

#include "base/MessageBox.h"
#include "base/PlantText.h"
#include "db/DbRecordset.h"
#include "rules/RosterText.h"
#include "station/DatabaseStep.h"
#include "station/StationContext.h"
#include "ui/StationForm.h"

namespace
{
constexpr int kRows = 5;  // rows of the grid, one worker each per column pair
constexpr int kPairs = 8; // code column + display column, four per page
constexpr int kCapacity = kRows * kPairs;
constexpr int kPageSize = kCapacity / 2;
constexpr int kRowHeight = 60;
constexpr int kLastColumnOfPage1 = 8;

// The hidden team buttons mirror the team-group selection.
void markTeamButtons(StationForm& form, int index)
{
    for (int i = 1; i <= 4; ++i)
        setBackColor(form.cmdWORKER_TEAM(i), i == index ? kSelectedColor : kNormalColor);
}
} // namespace

WorkerRoster::WorkerRoster(StationContext& context) : ctx_(context)
{
}

void WorkerRoster::LoadTeamRoster(const QString& teamCode)
{
    StationForm& form = ctx_.form;
    RosterGrid* grid = form.SS2();
    DbRecordset& rs = ctx_.QueryRs;
    // The roster's one database call: the rows are read from what it buffered.
    Result<> opened;
    const Result<> reached =
        runDatabaseStep([&] { opened = rs.OpenQuery(rosterStatement(teamCode)); });
    if (reached) {
        if (!opened) {
            ctx_.messages.show(serverErrorBox(rosterServerErrorText()));
            return; // the grid keeps what it showed
        }

        // The previous roster goes before anything else is shown. The grid
        // keeps its rows and cell items: a roster loaded again then changes
        // only what differs.
        if (grid->maxRows() != kRows)
            grid->setMaxRows(kRows);
        grid->clearCells();
        for (int row = 1; row <= kRows; ++row)
            grid->setRowHeightUnits(row, kRowHeight);
        for (int col = 1; col < 2 * kPairs; col += 2)
            grid->setColumnHidden(col, true);

        int markCol = 0;
        int markRow = 0;
        if (!rs.IsEOF()) {
            qint32 count = rs.RecordCount();
            if (count > kCapacity) {
                ctx_.messages.show(serverErrorBox(rosterTooManyText()));
                count = kCapacity;
            }

            grid->suspendRepaint();
            rs.MoveFirst();
            const QString chosen = trimSpaces(ctx_.state.workerName());
            int col = 1;
            int row = 0;
            for (qint32 n = 0; n < count; ++n) {
                ++row;
                const QString code = rs.FieldValue(1);
                const QString display = workerDisplayText(rs.FieldValue(2), code);
                grid->setCellText(col, row, code); // as read, spaces and all
                grid->setCellText(col + 1, row, display);
                if (chosen == display) { // a later equal row wins
                    markCol = col + 1;
                    markRow = row;
                }
                if (row == kRows) {
                    row = 0;
                    col += 2;
                }
                rs.MoveNext();
            }

            if (rs.RecordCount() > kPageSize) {
                form.cmdMOVE(0)->setVisible(true);
                form.cmdMOVE(1)->setVisible(true);
                cmdMOVE_Click(markCol == 0 || markCol <= kLastColumnOfPage1 ? 1 : 0);
            } else {
                grid->setFirstVisibleColumn(1);
                form.lblEMP_PAGE()->clear();
                form.cmdMOVE(0)->setVisible(false);
                form.cmdMOVE(1)->setVisible(false);
            }
            grid->resumeRepaint();
        }

        grid->setActiveCell(markCol, markRow); // (0, 0) marks no worker
    } else {
        // The database failed outright: its box, the grid keeps what it
        // showed, and the caller carries on. A grid left frozen would hide
        // every later load: it is repainted again.
        if (grid->repaintSuspended())
            grid->resumeRepaint();
        ctx_.messages.show(dataManagementBox(reached.error()));
    }
}

QString WorkerRoster::CurrentTeamCode()
{
    markTeamButtons(ctx_.form, ctx_.state.team());
    return ctx_.state.teamGroupCode();
}

void WorkerRoster::cmdWORKER_TEAM_Click(qint16 index)
{
    const QString code = StationState::rosterTeamOf(index);
    markTeamButtons(ctx_.form, index);
    ctx_.form.Picture1()->setFocus();
    LoadTeamRoster(code);
}

void WorkerRoster::cmdMOVE_Click(qint16 index)
{
    StationForm& form = ctx_.form;
    const bool secondPage = index == 0;
    form.SS2()->setFirstVisibleColumn(secondPage ? 9 : 1);
    form.lblEMP_PAGE()->setText(secondPage ? QStringLiteral("2/2") : QStringLiteral("1/2"));
    form.cmdMOVE(0)->setEnabled(!secondPage);
    form.cmdMOVE(1)->setEnabled(secondPage);
}

void WorkerRoster::LBLWORKER_Click()
{
    LoadTeamRoster(CurrentTeamCode());
    ctx_.form.showPanel(ctx_.form.SPWORKER());
}

void WorkerRoster::SPWORKER_Click()
{
    LBLWORKER_Click();
}

void WorkerRoster::SS2_Click(int col, int row)
{
    StationForm& form = ctx_.form;
    StationState& state = ctx_.state;
    const QString code = col >= 1 ? trimSpaces(form.SS2()->cellText(col - 1, row)) : QString();
    const QString name = code.isEmpty() ? QString() : trimSpaces(form.SS2()->cellText(col, row));
    const bool truckOpens = state.rosterTouched(code, name);
    if (!code.isEmpty())
        showWorker();
    form.hidePanel(form.SPWORKER());
    form.showPanel(form.SPFAB_MERGE());
    if (truckOpens) {
        QLineEdit* truck = form.TXTTRUCK_NO();
        truck->setEnabled(state.open().truck);
        truck->clear();
        truck->setFocus();
    }
}

void WorkerRoster::showWorker()
{
    ctx_.form.LBLWORK_CODE()->setText(ctx_.state.workerCode());
    ctx_.form.LBLWORKER()->setText(ctx_.state.workerName());
}

void WorkerRoster::BTNCLOSE_Click()
{
    ctx_.form.hidePanel(ctx_.form.SPWORKER());
}
