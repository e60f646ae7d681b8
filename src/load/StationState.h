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

// The station's state, without a screen: the chosen team and worker, the
// work date, the load on the checking panel and the facts of its rolls, the
// idle count and where the keypad's keys go. The decisions on it are made
// here; station/ runs the statements, shows the boxes and keeps the form in
// step. The three fields named as on the form keep the form's names.
struct StationState {
    qint32 IdleTime = 0;           // ms since the last counted operator action
    QString InputTarget;           // "TXTPW", "SPFAB_MERGE" or empty: where keypad keys go
    qint16 ActiveBarcodeIndex = 0; // the roll field that last had the focus

    int team = 0; // the selected team-group button, 1 to 4; 0 none
    QString workerCode;
    QString workerName; // as the roster shows it: name and code
    QString checkDate;  // the work date the rows are filed under, YYYY/MM/DD
    QString shiftName;
    QString truck;
    LoadStage stage = LoadStage::ChoosingWorker;
    OpenInputs open;
    // What the panels show of the base roll and the last merge roll: the
    // values of the last look-up, kept when the roll is refused, and cleared
    // only as the panels clear them.
    RollRules::RollFacts base;
    RollRules::RollFacts merge;

    // ---- The idle count ----
    static constexpr qint32 kIdleLimit = 60000; // one minute without a counted action
    // An activation of the window: the next tick makes an idle return.
    void activated() { IdleTime = kIdleLimit; }
    // A touch or key the plant counts as the operator's.
    void counted() { IdleTime = 0; }
    // One tick of the timer: whether it is time for the idle return.
    bool ticked(qint32 intervalMs);

    // ---- Team, worker and work date ----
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
    void workerCleared();
    void teamSelected(int button) { team = button >= 1 && button <= 4 ? button : 0; }
    // The work date and shift from the server's clock; returns whether they
    // changed (the log says so once, not at every idle return).
    bool workShiftRead(const QString& newCheckDate, const QString& newShiftName);

    // ---- The load ----
    // Enter in the truck field (an empty truck number opens a load too).
    void truckEntered();
    // The truck field's text while the field is open; fixed with the base roll.
    void truckTyped(const QString& text);
    // What a scan into a roll field leads to, from the two fields' texts.
    ScanStart scanStart(qint16 index, const QString& baseField, const QString& mergeField) const;
    // The roll's facts from the plant's database: kept as the panel shows
    // them, then tested. None when the roll may be loaded.
    std::optional<ScanRefusal> lookedUp(qint16 index, const RollRules::RollFacts& roll);
    // The roll passed its tests: the load's worker, truck and base roll are
    // fixed; the merge roll field opens after the roll was registered.
    void rollPassed();
    void mergeOpened() { open.mergeRoll = true; }
    // OK or Cancel ends the load: back to the choice of a worker.
    void loadEnded();
    // What the roll count counts, the register files under and Cancel deletes.
    LoadKey key() const { return {checkDate, truck, workerCode}; }
};
