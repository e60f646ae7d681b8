#include "load/StationState.h"

#include "base/PlantText.h"

namespace
{

// The refusals that compare a merge roll with the base roll: the panels then
// mark what differs.
bool comparesWithBase(RollRules::Refusal refusal)
{
    return refusal == RollRules::Refusal::LotDiffers ||
           refusal == RollRules::Refusal::CodesDiffer ||
           refusal == RollRules::Refusal::LoopLengthsDiffer;
}

} // namespace

bool StationState::ticked(qint32 intervalMs)
{
    IdleTime += intervalMs;
    return IdleTime >= kIdleLimit;
}

QString StationState::teamGroupCode() const
{
    static const QString codes[] = {QStringLiteral("2052"), QStringLiteral("2054"),
                                    QStringLiteral("2056"), QStringLiteral("2058")};
    return team >= 1 && team <= 4 ? codes[team - 1] : QString();
}

QString StationState::rosterTeamOf(int button)
{
    return button >= 1 && button <= 4 ? QStringLiteral("2060") : QString();
}

bool StationState::rosterTouched(const QString& code, const QString& name)
{
    if (!code.isEmpty()) {
        workerCode = code;
        workerName = name;
    }
    // A touch on an empty cell keeps the worker chosen before, if any.
    if (trimTrailingSpaces(workerCode).isEmpty())
        return false;
    open.truck = true;
    truck.clear();
    stage = LoadStage::TruckNumber;
    return true;
}

void StationState::rollPanelReset()
{
    // The roll panel: both roll fields close, the truck and the values of
    // LOT NO and the loop lengths go; the codes stay (they are rewritten
    // before they are next compared). The worker button and the truck field
    // stay as they were.
    open.baseRoll = false;
    open.mergeRoll = false;
    truck.clear();
    for (RollRules::RollFacts* roll : {&base, &merge}) {
        roll->lot.clear();
        roll->loops = {};
    }
    stage = LoadStage::ChoosingWorker;
}

void StationState::workerCleared()
{
    workerCode.clear();
    workerName.clear();
}

bool StationState::workShiftRead(const QString& newCheckDate, const QString& newShiftName)
{
    const bool changed = checkDate != newCheckDate || shiftName != newShiftName;
    checkDate = newCheckDate;
    shiftName = newShiftName;
    return changed;
}

void StationState::truckEntered()
{
    open.baseRoll = true;
    stage = LoadStage::BaseRoll;
}

void StationState::truckTyped(const QString& text)
{
    if (open.truck)
        truck = text;
}

ScanStart StationState::scanStart(qint16 index, const QString& baseField,
                                  const QString& mergeField) const
{
    if (trimTrailingSpaces(baseField).isEmpty())
        return ScanStart::NoBaseRoll;
    // Blanks are a roll number here; such a roll is normally not found.
    if ((index == kBaseRoll ? baseField : mergeField).isEmpty())
        return ScanStart::NoRollNumber;
    if (baseField == mergeField)
        return ScanStart::SameRollTwice;
    return ScanStart::LookUp;
}

std::optional<ScanRefusal> StationState::lookedUp(qint16 index, const RollRules::RollFacts& roll)
{
    const bool isBase = index == kBaseRoll;
    (isBase ? base : merge) = roll;
    const std::optional<RollRules::Refusal> refusal =
        RollRules::refusalOf(roll, isBase ? nullptr : &base);
    if (!refusal)
        return std::nullopt;
    ScanRefusal answer{*refusal, std::nullopt, !RollRules::isComparison(*refusal)};
    if (comparesWithBase(*refusal))
        answer.differences = RollRules::differencesOf(merge, base);
    return answer;
}

void StationState::rollPassed()
{
    open.worker = false;
    open.truck = false;
    open.baseRoll = false;
    stage = LoadStage::MergeRolls;
}

void StationState::loadEnded()
{
    open.worker = true;
    open.truck = false;
    open.baseRoll = false;
    // The merge roll field keeps its state.
    truck.clear();
    // The panels clear LOT NO and the codes; the loop lengths stay.
    for (RollRules::RollFacts* roll : {&base, &merge}) {
        roll->lot.clear();
        roll->codes = {};
    }
    stage = LoadStage::ChoosingWorker;
}
