/*
 * Loads a team's workers from the database into the grid SS2 and into roster_, and turns the grid
 * between its two pages with the cmdMOVE buttons. LBLWORKER_Click, and a touch on the worker
 * panel's frame, colours the current team's button, loads that team and opens the worker panel; a
 * team button loads its own team instead. A touch on a grid cell passes the trimmed code and name
 * to the state, closes the worker panel and opens the checking panel, preparing the truck number
 * field when the state says it opens.
 */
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
// The grid always gets kRows rows; each worker's code is written one column left of the text shown
// for it.
constexpr int kRows = TeamRoster::kRows;
constexpr int kRowHeight = 60;

// The hidden team buttons mirror the team-group selection.
void markTeamButtons(StationForm& form, int index)
{
    // One of the four buttons takes the selected colour; an index outside 1 to 4, such as 0,
    // leaves all four in the normal colour.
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
    // reached tells whether the step ran without a database failure; opened, set inside it,
    // whether the roster query itself succeeded. Both must hold before the grid is touched.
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
        // Cleared before any row is read, so an empty result leaves an empty grid and an empty
        // roster rather than the previous team's workers.
        grid->clearCells();
        roster_.clear();
        for (int row = 1; row <= kRows; ++row)
            grid->setRowHeightUnits(row, kRowHeight);
        // Hides every odd column below 2 * kPairs, starting at column 1.
        for (int col = 1; col < 2 * TeamRoster::kPairs; col += 2)
            grid->setColumnHidden(col, true);

        RosterCell mark; // (0, 0) marks no worker
        if (!rs.IsEOF()) {
            qint32 count = rs.RecordCount();
            // More workers than the roster holds: the operator is told, and only the first
            // kCapacity records are read and shown.
            if (count > TeamRoster::kCapacity) {
                ctx_.messages.show(serverErrorBox(rosterTooManyText()));
                count = TeamRoster::kCapacity;
            }

            // Repainting is held while the cells fill and resumed below; the failure branch
            // resumes it as well if it was left suspended.
            grid->suspendRepaint();
            rs.MoveFirst();
            for (qint32 n = 0; n < count; ++n) {
                const QString code = rs.FieldValue(1);
                const RosterWorker worker{code, workerDisplayText(rs.FieldValue(2), code)};
                roster_.add(worker);
                const RosterCell cell = TeamRoster::cellOf(n);
                grid->setCellText(cell.col - 1, cell.row, worker.code); // as read, spaces and all
                grid->setCellText(cell.col, cell.row, worker.shown);
                rs.MoveNext();
            }
            // The worker the state already names, matched on trimmed text, becomes the mark; with
            // no match it stays (0, 0).
            mark = roster_.cellShowing(trimSpaces(ctx_.state.workerName()));

            if (TeamRoster::needsTwoPages(rs.RecordCount())) {
                form.cmdMOVE(0)->setVisible(true);
                form.cmdMOVE(1)->setVisible(true);
                // Opens the page holding the mark: index 0 turns to page 2, index 1 to page 1. The
                // count tested here is the record count before any cap.
                cmdMOVE_Click(TeamRoster::pageOf(mark) == 2 ? 0 : 1);
            } else {
                // One page: the grid sits at page 1's first column, the page label is emptied and
                // both arrows hidden.
                roster_.turnTo(1);
                grid->setFirstVisibleColumn(TeamRoster::firstColumnOf(1));
                form.lblEMP_PAGE()->clear();
                form.cmdMOVE(0)->setVisible(false);
                form.cmdMOVE(1)->setVisible(false);
            }
            grid->resumeRepaint();
        }

        // Puts the grid's cursor on the mark, also after an empty result, where the mark is still
        // (0, 0).
        grid->setActiveCell(mark.col, mark.row);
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
    // The buttons follow the state's team before its group code is handed back, so the panel shows
    // which team is being loaded.
    markTeamButtons(ctx_.form, ctx_.state.team());
    return ctx_.state.teamGroupCode();
}

void WorkerRoster::cmdWORKER_TEAM_Click(qint16 index)
{
    const QString code = StationState::rosterTeamOf(index);
    // The touched button is coloured and focus moves to Picture1 before the roster loads.
    markTeamButtons(ctx_.form, index);
    ctx_.form.Picture1()->setFocus();
    LoadTeamRoster(code);
}

void WorkerRoster::cmdMOVE_Click(qint16 index)
{
    StationForm& form = ctx_.form;
    roster_.turnTo(index == 0 ? 2 : 1); // cmdMOVE(0) goes forward, cmdMOVE(1) back
    // Example: index 0 turns to page 2, so the grid scrolls to page 2's first column, the label
    // reads 2/2, forward is disabled and back enabled; index 1 does the reverse with 1/2.
    const bool secondPage = roster_.page() == 2;
    form.SS2()->setFirstVisibleColumn(TeamRoster::firstColumnOf(roster_.page()));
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
    // A touch on an empty cell gives no worker: code and name are then empty, and rosterTouched is
    // still called with both empty.
    const std::optional<RosterWorker> touched = roster_.workerAt(col, row);
    const QString code = touched ? trimSpaces(touched->code) : QString();
    const QString name = code.isEmpty() ? QString() : trimSpaces(touched->shown);
    // rosterTouched reports whether the truck number field opens; the worker labels are rewritten
    // only for a touched worker.
    const bool truckOpens = state.rosterTouched(code, name);
    if (!code.isEmpty())
        showWorker();
    form.hidePanel(form.SPWORKER());
    form.showPanel(form.SPFAB_MERGE());
    if (truckOpens) {
        // The truck field is emptied and takes the focus, but is enabled only when the open load
        // asks for a truck.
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
