#include "station/StationClock.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "rules/ShiftRules.h"
#include "station/DatabaseStep.h"
#include "station/StationContext.h"
#include "ui/StationForm.h"

#include <QTimer>
#include <algorithm>

namespace
{
constexpr int kDesignedInterval = 500;
} // namespace

StationClock::StationClock(StationContext& context) : ctx_(context)
{
}

void StationClock::followServerClock(MonotonicClock clock)
{
    followed_ = std::move(clock);
}

void StationClock::serverClockRead(const ServerClockReading& reading)
{
    latest_ = reading;
}

std::optional<QString> StationClock::readServerTime()
{
    return textOrEnd(runDatabaseStep(ctx_.serverDateTime));
}

std::optional<StationClock::ServerTime> StationClock::latestServerTime()
{
    // Before the first answer the tick changes nothing, as it did while it
    // waited for a slow server itself.
    if (!latest_)
        return std::nullopt;
    // A read that failed outright raises its error here, on the screen's
    // thread, and is answered as one the tick made itself.
    const std::optional<QString> text =
        textOrEnd(runDatabaseStep([this] { return latest_->textOrRaise(); }));
    if (!text)
        return std::nullopt;
    return ServerTime{*text, std::max<qint64>(0, followed_() - latest_->arrivedAtMs)};
}

std::optional<QString> StationClock::textOrEnd(const Result<QString>& text)
{
    if (text)
        return text.value();
    // The server date query has no way on without its connection: the
    // operator sees why, and the station stops at once. No tick runs after
    // this one, also not while the box waits for the operator.
    stopped_ = true;
    if (QTimer* timer = ctx_.form.Timer1())
        timer->stop();
    ctx_.messages.show(dataManagementBox(text.error()));
    ctx_.endProgram(1);
    return std::nullopt;
}

void StationClock::writeWorkDateLabels(const QDateTime& serverTime)
{
    const WorkShift shift = shiftAt(serverTime);
    StationForm& form = ctx_.form;
    StationState& state = ctx_.state;
    // Support reads from the log under which work date and shift the checks
    // are filed from now on: one line when they change, not one a minute.
    if (state.workShiftRead(checkDateText(shift.workDate), shift.name))
        stationLog(QStringLiteral("work date %1 %2").arg(state.checkDate(), state.shiftName()));
    form.LBLDN()->setText(state.shiftName());
    form.LBLDATE1()->setText(workDateCaption(shift.workDate));
    form.LBLDATE()->setText(state.checkDate());
}

Result<> StationClock::RefreshWorkDate()
{
    const std::optional<QString> text = readServerTime();
    if (!text)
        return Result<>::failure(QStringLiteral("the server's clock cannot be read"));
    // Converted before any label is written, so a bad text changes none of them.
    const Result<QDateTime> serverTime = toServerDateTime(*text);
    if (!serverTime)
        return Result<>::failure(serverTime);
    writeWorkDateLabels(serverTime.value());
    return {};
}

void StationClock::Timer1_Timer()
{
    // A box is modal: the operator answers it before the station handles
    // anything else. Qt's box runs its own event loop, where the timer would
    // go on firing: such ticks are skipped, so no idle return can close a
    // panel under a box and no second box can pile onto the first.
    if (MessageBox::openBoxes() > 0)
        return;
    std::optional<ServerTime> read;
    if (followed_)
        read = latestServerTime();
    else if (const std::optional<QString> text = readServerTime())
        read = ServerTime{*text};
    if (!read)
        return;

    // No usable time (the server gave no row, or not a date): the tick is
    // skipped whole, so no idle return can write labels without a time. The
    // idle count waits too and carries on when the server answers again.
    // The outage is logged once, not twice a second.
    const std::optional<QDateTime> answered = parseServerDateTime(read->text);
    if (!answered) {
        if (!outageLogged_) {
            stationLog(QStringLiteral("clock: no date and time from the server (\"%1\"); "
                                      "ticks skipped until it answers")
                           .arg(escapeForLog(read->text)));
            outageLogged_ = true;
        }
        return;
    }
    if (outageLogged_) {
        stationLog(QStringLiteral("clock: the server's date and time are back; ticks resume"));
        outageLogged_ = false;
    }

    StationForm& form = ctx_.form;
    const QTimer* timer = form.Timer1();
    if (!ctx_.state.ticked(timer ? timer->interval() : kDesignedInterval))
        return;

    // Idle return: fresh labels, worker and password panels closed. The
    // checking panel, the chosen worker and the team highlight stay. The
    // server's time as it is now: an answer of the reader is a moment old.
    writeWorkDateLabels(answered->addMSecs(read->ageMs));
    form.showPanel(form.SP1());
    form.hidePanel(form.SP2());
    form.hidePanel(form.SPWORKER());
    ctx_.state.counted();
    for (int i = 1; i <= 4; ++i)
        form.BTN_S(i)->setVisible(true);
}
