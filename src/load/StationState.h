#pragma once

#include "rules/RollRules.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The roll fields of the checking panel: the load's base roll and a merge roll.
constexpr qint16 kBaseRoll = 0;
constexpr qint16 kMergeRoll = 1;

// Where a load stands on the checking panel.
enum class LoadStage {
    ChoosingWorker, // no load: a worker is chosen first (also after OK, Cancel or a new team)
    TruckNumber,    // a worker is chosen: the truck number is typed, Enter opens the load
    BaseRoll,       // the load is open: its first roll is scanned
    MergeRolls,     // the base roll passed: worker, truck and base roll are fixed
};

// Which of the checking panel's inputs take the operator's input. They follow
// the stage but are kept apart from it, since the plant's road does not close
// them all at each end: a team-group button closes the roll fields and leaves
// the worker button and the truck field as they were, and the end of a load
// leaves the merge roll field open.
struct OpenInputs {
    bool worker = true; // the worker button (it reopens the roster)
    bool truck = false;
    bool baseRoll = false;
    bool mergeRoll = false;
    bool operator==(const OpenInputs&) const = default;
};

// The check rows of a load are filed under its work date, truck and worker:
// the roll count counts them, and Cancel deletes them all (earlier loads of
// the same truck and worker on that work date too).
struct LoadKey {
    QString checkDate;
    QString truck;
    QString workerCode;
    bool operator==(const LoadKey&) const = default;
};

// What a scan leads to before the plant's database is asked.
enum class ScanStart {
    FieldClosed,   // the field is closed and takes no scan: nothing happens
    NoBaseRoll,    // the base roll field is empty: a load starts with its base roll
    NoRollNumber,  // the scanned field is empty
    SameRollTwice, // the merge roll is the base roll
    LookUp,        // the roll is looked up
};

// A scan's answer once the roll was looked up: none, or the refusal with what
// it shows beside its box.
struct ScanRefusal {
    RollRules::Refusal refusal;
    // The rows and codes that differ from the base roll, marked on both
    // panels: only for a merge roll refused by the comparison with the base roll.
    std::optional<RollRules::Differences> differences;
    // The focus goes back to the roll's field; the comparison of yarn type,
    // weave and loop lengths leaves it where it is.
    bool focusBack = true;
};

// Where the keypad's keys go (the form's InputTarget): the text box that
// last took the focus names it; a key never changes it.
enum class KeypadTarget {
    Nowhere,     // at start, and after a team-group button or the password toggle took the focus
    PasswordBox, // TXTPW
    RollField,   // SPFAB_MERGE: the roll field ActiveBarcodeIndex names
};

// The station's state, without a screen: the chosen team and worker, the
// work date, the load on the checking panel and the facts of its rolls, the
// idle count and where the keypad's keys go. The decisions on it are made
// here; station/ runs the statements, shows the boxes and keeps the form in
// step. The three values named as on the form keep the form's names.
//
// It changes only through the events below, and keeps these rules whatever
// order they come in:
// - At most one team-group button is selected: a selection replaces the one
//   before, and a button that does not exist selects none.
// - The inputs open in the order of a load: the truck field with a chosen
//   worker, the base roll field with Enter in the open truck field, the merge
//   roll field once a roll passed. An event of an input that is closed (a
//   truck typed or entered while its field is closed, a roll looked up in a
//   closed field, a roll passing that no look-up let pass, the merge field
//   opened before any roll passed) leaves the state as it was.
// - From the roll that passed until the load ends, its worker, truck and base
//   roll stay. A load ends with OK or Cancel, with a team-group button, or
//   with a worker chosen on the roster: the keypad can finish the base roll
//   while the roster is shown in front of the checking panel, and a worker
//   touched there starts the next load, as the plant's road always allowed.
// - The roll field the keypad edits is the base or the merge roll field.
class StationState
{
public:
    // ---- The idle count ----
    static constexpr qint32 kIdleLimit = 60000; // one minute without a counted action
    // ms since the last counted operator action.
    qint32 IdleTime() const { return idleTime_; }
    // An activation of the window: the next tick makes an idle return.
    void activated() { idleTime_ = kIdleLimit; }
    // A touch or key the plant counts as the operator's.
    void counted() { idleTime_ = 0; }
    // One tick of the timer: whether it is time for the idle return.
    bool ticked(qint32 intervalMs);

    // ---- Where the keypad's keys go ----
    KeypadTarget InputTarget() const { return inputTarget_; }
    // The roll field that last had the focus: kBaseRoll or kMergeRoll.
    qint16 ActiveBarcodeIndex() const { return activeBarcodeIndex_; }
    void passwordBoxFocused() { inputTarget_ = KeypadTarget::PasswordBox; }
    // A roll field took the focus; an index of no roll field is not taken.
    void rollFieldFocused(qint16 index);
    // The truck field took the focus: keys edit the roll field that last had it.
    void truckFieldFocused() { inputTarget_ = KeypadTarget::RollField; }
    // A team-group button took the focus, or the password panel was toggled.
    void keypadReleased() { inputTarget_ = KeypadTarget::Nowhere; }

    // ---- Team, worker and work date ----
    int team() const { return team_; } // the selected team-group button, 1 to 4; 0 none
    const QString& workerCode() const { return workerCode_; }
    const QString& workerName() const { return workerName_; } // as the roster shows it
    const QString& checkDate() const { return checkDate_; }   // the rows' work date, YYYY/MM/DD
    const QString& shiftName() const { return shiftName_; }
    // The team-group code of the selected button (empty with none selected).
    QString teamGroupCode() const;
    // The work team a team-group button loads: the plant's one work team for
    // every button.
    static QString rosterTeamOf(int button);
    // A touch on a roster cell; a cell with a code chooses that worker. The
    // truck field opens, empty, when a worker is chosen (this one or one
    // chosen before); returns whether it does.
    bool rosterTouched(const QString& code, const QString& name);
    // A team-group button starts the team afresh: no load on the panel, no
    // worker (the recorded checks stay); the button itself is selected after
    // the work date was read.
    void rollPanelReset();
    // No worker chosen: only with the panel reset, never under a load whose
    // roll passed.
    void workerCleared();
    void teamSelected(int button) { team_ = button >= 1 && button <= 4 ? button : 0; }
    // The date the form shows until the server's clock is first read: rows
    // filed before that would be filed under it.
    void startDateShown(const QString& caption) { checkDate_ = caption; }
    // The work date and shift from the server's clock; returns whether they
    // changed (the log says so once, not at every idle return).
    bool workShiftRead(const QString& newCheckDate, const QString& newShiftName);

    // ---- The load ----
    LoadStage stage() const { return stage_; }
    const OpenInputs& open() const { return open_; }
    const QString& truck() const { return truck_; }
    // What the panels show of the base roll and the last merge roll: the
    // values of the last look-up, kept when the roll is refused, and cleared
    // only as the panels clear them.
    const RollRules::RollFacts& base() const { return base_; }
    const RollRules::RollFacts& merge() const { return merge_; }

    // Enter in the open truck field (an empty truck number opens a load too).
    void truckEntered();
    // The truck field's text while the field is open; fixed with the base roll.
    void truckTyped(const QString& text);
    // What a scan into a roll field leads to, from the two fields' texts.
    ScanStart scanStart(qint16 index, const QString& baseField, const QString& mergeField) const;
    // The roll's facts from the plant's database: kept as the panel shows
    // them, then tested. None when the roll may be loaded. Only for a scan
    // scanStart sent to the look-up: in a closed field nothing is kept and
    // nothing may pass.
    std::optional<ScanRefusal> lookedUp(qint16 index, const RollRules::RollFacts& roll);
    // The roll the last look-up let pass: the load's worker, truck and base
    // roll are fixed; the merge roll field opens after the roll was
    // registered. Returns whether a roll had passed its look-up.
    bool rollPassed();
    // The merge roll field opens once a roll passed.
    void mergeOpened();
    // OK or Cancel ends the load: back to the choice of a worker.
    void loadEnded();
    // What the roll count counts, the register files under and Cancel deletes.
    LoadKey key() const { return {checkDate_, truck_, workerCode_}; }

    // Every value the same: an event the state refused left it so.
    bool operator==(const StationState&) const = default;

private:
    bool isOpen(qint16 index) const;

    qint32 idleTime_ = 0;
    KeypadTarget inputTarget_ = KeypadTarget::Nowhere;
    qint16 activeBarcodeIndex_ = kBaseRoll;

    int team_ = 0;
    QString workerCode_;
    QString workerName_;
    QString checkDate_;
    QString shiftName_;
    QString truck_;
    LoadStage stage_ = LoadStage::ChoosingWorker;
    OpenInputs open_;
    RollRules::RollFacts base_;
    RollRules::RollFacts merge_;
    // The roll field whose last look-up let the roll pass, until it passes.
    std::optional<qint16> passing_;
};
