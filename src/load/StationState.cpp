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
    idleTime_ += intervalMs;
    return idleTime_ >= kIdleLimit;
}

void StationState::rollFieldFocused(qint16 index)
{
    if (index != kBaseRoll && index != kMergeRoll)
        return;
    inputTarget_ = KeypadTarget::RollField;
    activeBarcodeIndex_ = index;
}

QString StationState::teamGroupCode() const
{
    static const QString codes[] = {QStringLiteral("2052"), QStringLiteral("2054"),
                                    QStringLiteral("2056"), QStringLiteral("2058")};
    return team_ >= 1 && team_ <= 4 ? codes[team_ - 1] : QString();
}

QString StationState::rosterTeamOf(int button)
{
    return button >= 1 && button <= 4 ? QStringLiteral("2060") : QString();
}

bool StationState::rosterTouched(const QString& code, const QString& name)
{
    // A cell's code of blanks is no worker: the roster shows none there.
    if (!trimSpaces(code).isEmpty()) {
        workerCode_ = code;
        workerName_ = name;
    }
    // A touch on an empty cell keeps the worker chosen before, if any.
    if (trimTrailingSpaces(workerCode_).isEmpty())
        return false;
    // A worker chosen is a new load, also under one whose roll passed (the
    // roster can be in front of the checking panel then): the base roll stays
    // on show, and its field as it was.
    open_.truck = true;
    truck_.clear();
    stage_ = LoadStage::TruckNumber;
    passing_.reset();
    return true;
}

void StationState::rollPanelReset()
{
    // The roll panel: both roll fields close, the truck and the values of
    // LOT NO and the loop lengths go; the codes stay (they are rewritten
    // before they are next compared). The worker button and the truck field
    // stay as they were.
    open_.baseRoll = false;
    open_.mergeRoll = false;
    truck_.clear();
    for (RollRules::RollFacts* roll : {&base_, &merge_}) {
        roll->lot.clear();
        roll->loops = {};
    }
    stage_ = LoadStage::ChoosingWorker;
    passing_.reset();
}

void StationState::workerCleared()
{
    if (stage_ == LoadStage::MergeRolls)
        return; // the load's worker goes only with the load
    workerCode_.clear();
    workerName_.clear();
}

bool StationState::workShiftRead(const QString& newCheckDate, const QString& newShiftName)
{
    const bool changed = checkDate_ != newCheckDate || shiftName_ != newShiftName;
    checkDate_ = newCheckDate;
    shiftName_ = newShiftName;
    return changed;
}

void StationState::truckEntered()
{
    if (!open_.truck)
        return;
    open_.baseRoll = true;
    stage_ = LoadStage::BaseRoll;
}

void StationState::truckTyped(const QString& text)
{
    if (open_.truck)
        truck_ = text;
}

bool StationState::isOpen(qint16 index) const
{
    if (index == kBaseRoll)
        return open_.baseRoll;
    return index == kMergeRoll && open_.mergeRoll;
}

ScanStart StationState::scanStart(qint16 index, const QString& baseField,
                                  const QString& mergeField) const
{
    if (!isOpen(index))
        return ScanStart::FieldClosed;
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
    if (!isOpen(index))
        return std::nullopt; // kept nothing, and rollPassed will refuse
    passing_.reset();
    const bool isBase = index == kBaseRoll;
    (isBase ? base_ : merge_) = roll;
    const std::optional<RollRules::Refusal> refusal =
        RollRules::refusalOf(roll, isBase ? nullptr : &base_);
    if (!refusal) {
        passing_ = index;
        return std::nullopt;
    }
    ScanRefusal answer{*refusal, std::nullopt, !RollRules::isComparison(*refusal)};
    if (comparesWithBase(*refusal))
        answer.differences = RollRules::differencesOf(merge_, base_);
    return answer;
}

bool StationState::rollPassed()
{
    if (!passing_ || !isOpen(*passing_))
        return false;
    passing_.reset();
    open_.worker = false;
    open_.truck = false;
    open_.baseRoll = false;
    stage_ = LoadStage::MergeRolls;
    return true;
}

void StationState::mergeOpened()
{
    if (stage_ == LoadStage::MergeRolls)
        open_.mergeRoll = true;
}

void StationState::loadEnded()
{
    open_.worker = true;
    open_.truck = false;
    open_.baseRoll = false;
    // The merge roll field keeps its state.
    truck_.clear();
    // The panels clear LOT NO and the codes; the loop lengths stay.
    for (RollRules::RollFacts* roll : {&base_, &merge_}) {
        roll->lot.clear();
        roll->codes = {};
    }
    stage_ = LoadStage::ChoosingWorker;
    passing_.reset();
}
