#include "station/FunctionButtons.h"

#include "base/MessageBox.h"
#include "station/RollChecking.h"
#include "station/StationClock.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "ui/StationForm.h"

#include <algorithm>

namespace
{
// Compares the typed password with the exit password without stopping at the
// first difference, so the time taken tells nothing about the password. The
// empty text never matches.
bool passwordMatches(const QString& typed, const QString& password)
{
    if (typed.isEmpty() || password.isEmpty())
        return false;
    const qsizetype length = std::max(typed.size(), password.size());
    char16_t diff = typed.size() == password.size() ? 0 : 1;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t a = i < typed.size() ? typed.at(i).unicode() : 0;
        const char16_t b = i < password.size() ? password.at(i).unicode() : 0;
        diff |= char16_t(a ^ b);
    }
    return diff == 0;
}
} // namespace

FunctionButtons::FunctionButtons(StationContext& context, RollChecking& rolls, StationClock& clock,
                                 WorkerRoster& workers)
    : ctx_(context), rolls_(rolls), clock_(clock), workers_(workers)
{
}

void FunctionButtons::BTN_S_Click(qint16 index)
{
    StationForm& form = ctx_.form;
    // A team-group button starts the team's work afresh: the truck, the rolls
    // on screen and the chosen worker go (the recorded checks stay). When the
    // work date cannot be written the sequence stops there, after its box;
    // the steps done stay done. The roster load tells its own failures.
    form.hidePanel(form.SPFAB_MERGE());
    rolls_.ResetRollPanel();
    ctx_.state.workerCleared();
    workers_.showWorker();
    if (const Result<> refreshed = clock_.RefreshWorkDate(); !refreshed) {
        // A clock that cannot be read has shown its own box and is ending
        // the program: nothing more is done or shown.
        if (!clock_.stopped())
            ctx_.messages.show(dataManagementBox(refreshed.error()));
        return;
    }
    ctx_.state.counted();
    form.TXTPW()->clear();
    form.showPanel(form.SPWORKER());
    form.hidePanel(form.SP2());
    form.hidePanel(form.SPFAB_MERGE());
    ctx_.state.teamSelected(index);
    for (int i = 1; i <= 4; ++i)
        setBackColor(form.BTN_S(i), i == ctx_.state.team() ? kSelectedColor : kNormalColor);
    workers_.cmdWORKER_TEAM_Click(index);
}

void FunctionButtons::LBL_DblClick()
{
    ctx_.state.counted();
    ctx_.state.keypadReleased();
    StationForm& form = ctx_.form;
    if (form.isPanelVisible(form.SP2())) {
        form.hidePanel(form.SP2());
        form.showPanel(form.SP1());
        form.TXTPW()->clear();
    } else {
        form.showPanel(form.SP2());
        form.TXTPW()->clear();
        form.TXTPW()->setFocus(); // the password box becomes the keypad's target
    }
}

void FunctionButtons::cmdEXIT_Click()
{
    ctx_.state.counted();
    StationForm& form = ctx_.form;
    if (passwordMatches(form.TXTPW()->text(), ctx_.exitPassword)) {
        ctx_.unloadForm();
        return;
    }
    // A wrong password is not reported: the idle screen returns, the typed
    // text stays in the box.
    form.showPanel(form.SP1());
    form.hidePanel(form.SP2());
    form.hidePanel(form.SPWORKER());
    form.hidePanel(form.SPFAB_MERGE());
}
