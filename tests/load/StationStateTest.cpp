// The station's state without a screen: the road of a load, what a scan
// leads to, what a refusal marks, what Cancel deletes and the idle count.
#include "load/StationState.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/StateRoad.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <vector>

using RollRules::Refusal;
using RollRules::RollFacts;

namespace
{

RollFacts plainRoll()
{
    RollFacts r;
    r.shipped = QStringLiteral("N");
    r.checkStatus = QStringLiteral("Y");
    r.tgCode = QStringLiteral("TG01");
    r.lot = QStringLiteral("LOT-A");
    r.codes = {QStringLiteral("CM30"), QStringLiteral("TG01"), QStringLiteral("TF01"),
               QStringLiteral("TFS01")};
    r.loops = {QStringLiteral("12.5"), QStringLiteral("14"), QStringLiteral("0")};
    return r;
}

// A state on the road of a load: worker E001 chosen, truck 29A typed and
// entered, checks filed under 2024/03/07.
StationState openLoad()
{
    StationState s;
    s.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)"));
    s.rosterTouched(QStringLiteral("E001"), QStringLiteral("Worker 01"));
    s.truckTyped(QStringLiteral("29A"));
    s.truckEntered();
    return s;
}

// ---- The road of a load ----

enum class Step {
    RosterWorker, // a roster cell with a worker's code
    RosterEmpty,  // a roster cell without one
    TruckEntered,
    RollPassed, // the base roll looked up and passed (then its row is registered)
    MergeOpened,
    LoadEnded,    // OK or Cancel
    TeamRestarted // a team-group button
};

void apply(StationState& s, Step step)
{
    switch (step) {
    case Step::RosterWorker:
        s.rosterTouched(QStringLiteral("E001"), QStringLiteral("Worker 01"));
        break;
    case Step::RosterEmpty:
        s.rosterTouched(QString(), QString());
        break;
    case Step::TruckEntered:
        s.truckEntered();
        break;
    case Step::RollPassed:
        s.lookedUp(kBaseRoll, plainRoll());
        s.rollPassed();
        break;
    case Step::MergeOpened:
        s.mergeOpened();
        break;
    case Step::LoadEnded:
        s.loadEnded();
        break;
    case Step::TeamRestarted:
        s.rollPanelReset();
        s.workerCleared();
        break;
    }
}

struct RoadCase {
    const char* name;
    std::vector<Step> steps;
    LoadStage stage;
    OpenInputs open; // worker button, truck, base roll, merge roll
};

// clang-format off
const RoadCase kRoads[] = {
    {"at start only the worker button", {}, LoadStage::ChoosingWorker, {true, false, false, false}},
    {"an empty cell with nobody chosen opens nothing", {Step::RosterEmpty}, LoadStage::ChoosingWorker, {true, false, false, false}},
    {"a worker opens the truck field", {Step::RosterWorker}, LoadStage::TruckNumber, {true, true, false, false}},
    {"an empty cell keeps the worker chosen before", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened, Step::LoadEnded, Step::RosterEmpty}, LoadStage::TruckNumber, {true, true, false, true}},
    {"Enter on the truck opens the base roll", {Step::RosterWorker, Step::TruckEntered}, LoadStage::BaseRoll, {true, true, true, false}},
    {"the base roll fixes worker, truck and itself", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed}, LoadStage::MergeRolls, {false, false, false, false}},
    {"then the merge roll field opens", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened}, LoadStage::MergeRolls, {false, false, false, true}},
    {"the end of a load leaves the merge field open", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened, Step::LoadEnded}, LoadStage::ChoosingWorker, {true, false, false, true}},
    {"a new team closes both roll fields only", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened, Step::TeamRestarted}, LoadStage::ChoosingWorker, {false, false, false, false}},
    {"a new team before the first roll leaves the truck open", {Step::RosterWorker, Step::TruckEntered, Step::TeamRestarted}, LoadStage::ChoosingWorker, {true, true, false, false}},
    {"choosing again during a load reopens the truck", {Step::RosterWorker, Step::TruckEntered, Step::RosterWorker}, LoadStage::TruckNumber, {true, true, true, false}},
    {"a worker on the roster in front starts the next load", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened, Step::RosterWorker}, LoadStage::TruckNumber, {false, true, false, true}},
    {"a new team after a passed roll, then a worker", {Step::RosterWorker, Step::TruckEntered, Step::RollPassed, Step::MergeOpened, Step::TeamRestarted, Step::RosterWorker, Step::TruckEntered}, LoadStage::BaseRoll, {false, true, true, false}},
};
// clang-format on

TEST(StationState, TheRoadOfALoadOpensAndClosesTheInputs)
{
    for (const RoadCase& c : kRoads) {
        SCOPED_TRACE(c.name);
        StationState s;
        for (Step step : c.steps)
            apply(s, step);
        EXPECT_EQ(s.stage(), c.stage);
        EXPECT_EQ(s.open().worker, c.open.worker);
        EXPECT_EQ(s.open().truck, c.open.truck);
        EXPECT_EQ(s.open().baseRoll, c.open.baseRoll);
        EXPECT_EQ(s.open().mergeRoll, c.open.mergeRoll);
    }
}

// ---- What a scan leads to before the database is asked ----

TEST(StationState, ScanStartsFromTheTwoFields)
{
    const struct {
        qint16 index;
        const char* base;
        const char* merge;
        ScanStart want;
    } cases[] = {
        {kBaseRoll, "", "", ScanStart::NoBaseRoll},
        {kMergeRoll, "", "2403010000002", ScanStart::NoBaseRoll},
        {kMergeRoll, "   ", "2403010000002", ScanStart::NoBaseRoll}, // blanks are no base roll
        {kMergeRoll, " 2403010000001", "", ScanStart::NoRollNumber},
        {kMergeRoll, "2403010000001", "   ", ScanStart::LookUp}, // blanks are a roll number
        {kMergeRoll, "2403010000001", "2403010000001", ScanStart::SameRollTwice},
        {kBaseRoll, "2403010000001", "2403010000001", ScanStart::SameRollTwice},
        {kMergeRoll, "2403010000001", "2403010000001 ", ScanStart::LookUp}, // exact texts
        {kBaseRoll, "2403010000001", "", ScanStart::LookUp},
    };
    StationState s;
    StateRoad::openBothRollFields(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " / " + c.merge);
        EXPECT_EQ(s.scanStart(c.index, QString::fromLatin1(c.base), QString::fromLatin1(c.merge)),
                  c.want);
    }
}

// A closed roll field takes no scan, whatever the fields hold: before the
// truck was entered, after the base roll passed, after a new team.
TEST(StationState, AClosedFieldTakesNoScan)
{
    const QString roll = QStringLiteral("2403010000001");
    StationState fresh;
    EXPECT_EQ(fresh.scanStart(kBaseRoll, roll, QString()), ScanStart::FieldClosed);
    EXPECT_EQ(fresh.scanStart(kMergeRoll, roll, roll + "2"), ScanStart::FieldClosed);

    StationState s;
    StateRoad::chooseWorker(s);
    EXPECT_EQ(s.scanStart(kBaseRoll, roll, QString()), ScanStart::FieldClosed) << "no Enter yet";
    s.truckEntered();
    EXPECT_EQ(s.scanStart(kBaseRoll, roll, QString()), ScanStart::LookUp);
    EXPECT_EQ(s.scanStart(kMergeRoll, roll, roll + "2"), ScanStart::FieldClosed);
    s.lookedUp(kBaseRoll, plainRoll());
    ASSERT_TRUE(s.rollPassed());
    EXPECT_EQ(s.scanStart(kBaseRoll, roll, QString()), ScanStart::FieldClosed) << "fixed";
    s.mergeOpened();
    EXPECT_EQ(s.scanStart(kMergeRoll, roll, roll + "2"), ScanStart::LookUp);
    s.rollPanelReset();
    EXPECT_EQ(s.scanStart(kMergeRoll, roll, roll + "2"), ScanStart::FieldClosed);
    EXPECT_EQ(s.scanStart(3, roll, roll + "2"), ScanStart::FieldClosed) << "no such field";
}

// ---- A base roll, then merge rolls: accepted, or refused and what it marks ----

struct ScanCase {
    const char* name;
    void (*changeBase)(RollFacts&);
    void (*changeMerge)(RollFacts&);
    std::optional<Refusal> baseRefusal;
    std::optional<Refusal> mergeRefusal;
    bool marks;     // the panels mark what differs
    bool focusBack; // the focus goes back to the merge field
    RollRules::Differences differences;
};

void same(RollFacts&)
{
}

// clang-format off
const ScanCase kScans[] = {
    {"same kind", same, same, std::nullopt, std::nullopt, false, true, {}},
    {"merge shipped and merged: shipped", same, [](RollFacts& r) { r.shipped = "Y"; r.checkStatus = "M"; }, std::nullopt, Refusal::Shipped, false, true, {}},
    {"merge merged", same, [](RollFacts& r) { r.checkStatus = "M"; }, std::nullopt, Refusal::Merged, false, true, {}},
    {"merge not inspected", same, [](RollFacts& r) { r.checkStatus = "N"; r.tgCode = "QLX05"; }, std::nullopt, Refusal::NotInspected, false, true, {}},
    {"not inspected but an exempt TG with blanks", same, [](RollFacts& r) { r.checkStatus = "N"; r.tgCode = " QLX07 "; }, std::nullopt, std::nullopt, false, true, {}},
    {"lower-case statuses pass", same, [](RollFacts& r) { r.shipped = "y"; r.checkStatus = "m"; }, std::nullopt, std::nullopt, false, true, {}},
    {"a status is told before the LOT", same, [](RollFacts& r) { r.shipped = "Y"; r.lot = "LOT-B"; }, std::nullopt, Refusal::Shipped, false, true, {}},
    {"LOT with a trailing blank", same, [](RollFacts& r) { r.lot += ' '; }, std::nullopt, Refusal::LotDiffers, true, true, {true, {}, {}}},
    {"LOT and TG differ: LOT, both marked", same, [](RollFacts& r) { r.lot = "LOT-B"; r.codes[1] = "TG02"; }, std::nullopt, Refusal::LotDiffers, true, true, {true, {false, true, false, false}, {}}},
    {"TFS in lower case: the focus stays", same, [](RollFacts& r) { r.codes[3] = "tfs01"; }, std::nullopt, Refusal::CodesDiffer, true, false, {false, {false, false, false, true}, {}}},
    {"codes before loop lengths", same, [](RollFacts& r) { r.codes[0] = "CM40"; r.loops[0] = "13"; }, std::nullopt, Refusal::CodesDiffer, true, false, {false, {true, false, false, false}, {true, false, false}}},
    {"TF and loop length B", same, [](RollFacts& r) { r.codes[2] = "TF02"; r.loops[1] = "14.5"; }, std::nullopt, Refusal::CodesDiffer, true, false, {false, {false, false, true, false}, {false, true, false}}},
    {"loop length T", same, [](RollFacts& r) { r.loops[2] = "0.5"; }, std::nullopt, Refusal::LoopLengthsDiffer, true, false, {false, {}, {false, false, true}}},
    {"the base roll's LOT is the load's", [](RollFacts& r) { r.lot = "LOT-Z"; }, same, std::nullopt, Refusal::LotDiffers, true, true, {true, {}, {}}},
    {"a refused base roll still is what merges compare with", [](RollFacts& r) { r.shipped = "Y"; }, same, Refusal::Shipped, std::nullopt, false, true, {}},
    {"base not inspected", [](RollFacts& r) { r.checkStatus = "N"; r.tgCode = "X"; }, same, Refusal::NotInspected, std::nullopt, false, true, {}},
};
// clang-format on

TEST(StationState, ABaseRollThenAMergeRoll)
{
    for (const ScanCase& c : kScans) {
        SCOPED_TRACE(c.name);
        // The merge roll field is open from the load before, so a merge roll
        // can follow a refused base roll.
        StationState s;
        StateRoad::openBothRollFields(s);
        RollFacts base = plainRoll();
        c.changeBase(base);
        RollFacts merge = plainRoll();
        c.changeMerge(merge);

        const std::optional<ScanRefusal> asBase = s.lookedUp(kBaseRoll, base);
        ASSERT_EQ(asBase.has_value(), c.baseRefusal.has_value());
        if (asBase) {
            EXPECT_EQ(asBase->refusal, *c.baseRefusal);
            EXPECT_FALSE(asBase->differences) << "a base roll has nothing to differ from";
            EXPECT_TRUE(asBase->focusBack);
        } else {
            s.rollPassed();
            s.mergeOpened();
        }

        const std::optional<ScanRefusal> asMerge = s.lookedUp(kMergeRoll, merge);
        ASSERT_EQ(asMerge.has_value(), c.mergeRefusal.has_value());
        if (!asMerge)
            continue;
        EXPECT_EQ(asMerge->refusal, *c.mergeRefusal);
        EXPECT_EQ(asMerge->focusBack, c.focusBack);
        ASSERT_EQ(asMerge->differences.has_value(), c.marks);
        if (c.marks) {
            EXPECT_EQ(asMerge->differences->lot, c.differences.lot);
            EXPECT_EQ(asMerge->differences->codes, c.differences.codes);
            EXPECT_EQ(asMerge->differences->loops, c.differences.loops);
        }
        EXPECT_FALSE(RollRules::messageOf(asMerge->refusal).text.isEmpty());
    }
}

// A refused merge roll leaves the load as it was: the next merge roll is
// compared with the same base roll and accepted.
TEST(StationState, ARefusedMergeRollChangesNothingForTheNext)
{
    StationState s = openLoad();
    ASSERT_FALSE(s.lookedUp(kBaseRoll, plainRoll()));
    s.rollPassed();
    s.mergeOpened();
    RollFacts other = plainRoll();
    other.lot = QStringLiteral("LOT-B");
    ASSERT_TRUE(s.lookedUp(kMergeRoll, other));
    EXPECT_EQ(s.stage(), LoadStage::MergeRolls);
    EXPECT_FALSE(s.lookedUp(kMergeRoll, plainRoll()));
    EXPECT_EQ(s.base().lot, QStringLiteral("LOT-A"));
}

// After the end of a load the panels still show the loop lengths: a merge
// roll scanned into the field left open is compared with what is left. After
// a new team they show the codes (both roll fields are closed then).
TEST(StationState, WhatThePanelsKeepAfterALoadIsWhatAMergeRollMeets)
{
    StationState ended = openLoad();
    ASSERT_FALSE(ended.lookedUp(kBaseRoll, plainRoll()));
    ASSERT_TRUE(ended.rollPassed());
    ended.mergeOpened();
    ended.loadEnded();
    RollFacts bare;
    bare.checkStatus = plainRoll().checkStatus;
    bare.loops = plainRoll().loops;
    EXPECT_FALSE(ended.lookedUp(kMergeRoll, bare)) << "LOT and codes gone, loop lengths kept";
    bare.loops[2] = QStringLiteral("1");
    const std::optional<ScanRefusal> other = ended.lookedUp(kMergeRoll, bare);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->refusal, Refusal::LoopLengthsDiffer);

    StationState restarted = openLoad();
    ASSERT_FALSE(restarted.lookedUp(kBaseRoll, plainRoll()));
    restarted.rollPanelReset();
    EXPECT_EQ(restarted.base().codes, plainRoll().codes) << "the codes stay";
    EXPECT_EQ(restarted.base().lot, QString());
    EXPECT_EQ(restarted.base().loops, (std::array<QString, 3>{}));
}

// ---- The rows of a load: counted, registered, and deleted by Cancel ----

TEST(StationState, CancelDeletesTheRowsOfTheWorkDateTruckAndWorker)
{
    StationState s = openLoad();
    EXPECT_EQ(s.key(), (LoadKey{"2024/03/07", "29A", "E001"}));

    // The truck is what the field holds while it is open ...
    s.truckTyped(QStringLiteral("29A-1"));
    EXPECT_EQ(s.key().truck, QStringLiteral("29A-1"));
    // ... and fixed once the base roll passed.
    ASSERT_FALSE(s.lookedUp(kBaseRoll, plainRoll()));
    ASSERT_TRUE(s.rollPassed());
    s.truckTyped(QStringLiteral("77"));
    EXPECT_EQ(s.key(), (LoadKey{"2024/03/07", "29A-1", "E001"}));

    // A new shift during the load files the next rows under its work date.
    s.workShiftRead(QStringLiteral("2024/03/08"), QStringLiteral("(Day)"));
    EXPECT_EQ(s.key().checkDate, QStringLiteral("2024/03/08"));

    // The end of the load: no truck; the worker stays chosen.
    s.loadEnded();
    EXPECT_EQ(s.key(), (LoadKey{"2024/03/08", "", "E001"}));
    // A new team: nobody chosen.
    s.workerCleared();
    EXPECT_EQ(s.key().workerCode, QString());
    EXPECT_EQ(s.workerName(), QString());
}

TEST(StationState, WorkShiftChangesAreToldOnce)
{
    StationState s;
    EXPECT_TRUE(s.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)")));
    EXPECT_FALSE(s.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)")));
    EXPECT_TRUE(s.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Evening)")));
    EXPECT_TRUE(s.workShiftRead(QStringLiteral("2024/03/08"), QStringLiteral("(Evening)")));
}

// ---- Team and idle count ----

TEST(StationState, TeamGroupButtons)
{
    const struct {
        int button;
        const char* teamGroup; // the roster of the selected button
        const char* rosterTeam;
    } cases[] = {
        {0, "", ""},         {1, "2052", "2060"}, {2, "2054", "2060"},
        {3, "2056", "2060"}, {4, "2058", "2060"}, {5, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        StationState s;
        s.teamSelected(c.button);
        EXPECT_EQ(s.teamGroupCode(), QString::fromLatin1(c.teamGroup));
        EXPECT_EQ(StationState::rosterTeamOf(c.button), QString::fromLatin1(c.rosterTeam));
    }
}

TEST(StationState, IdleReturnAfterAMinuteWithoutACountedAction)
{
    StationState s;
    int ticks = 0;
    while (!s.ticked(500))
        ++ticks;
    EXPECT_EQ(ticks + 1, 120) << "a minute of half-second ticks";

    s.counted();
    EXPECT_FALSE(s.ticked(59000));
    EXPECT_EQ(s.IdleTime(), 59000);
    s.counted(); // a touch just before the minute puts it off
    EXPECT_FALSE(s.ticked(500));

    s.activated(); // the window activated: the next tick returns
    EXPECT_TRUE(s.ticked(500));
    s.counted();
    // A slower timer reaches the minute in fewer ticks.
    EXPECT_FALSE(s.ticked(30000));
    EXPECT_TRUE(s.ticked(30000));
}

// ---- The rules the state keeps whatever order the events come in ----

TEST(StationState, ASecondTeamReplacesTheFirst)
{
    const struct {
        std::vector<int> buttons; // pressed in this order
        int team;
        const char* teamGroup;
    } cases[] = {
        {{2, 3}, 3, "2056"},
        {{4, 4}, 4, "2058"},
        {{1, 9}, 0, ""}, // a button that does not exist selects none
        {{3, 0, 2}, 2, "2054"},
    };
    for (const auto& c : cases) {
        StationState s;
        for (int button : c.buttons)
            s.teamSelected(button);
        SCOPED_TRACE(c.team);
        EXPECT_EQ(s.team(), c.team);
        EXPECT_EQ(s.teamGroupCode(), QString::fromLatin1(c.teamGroup));
    }
}

StationState chosen()
{
    StationState s;
    s.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)"));
    s.rosterTouched(QStringLiteral("E001"), QStringLiteral("Worker 01"));
    return s;
}

// The base roll passed and the merge roll field opened: worker E001, truck 29A.
StationState passed()
{
    StationState s = openLoad();
    s.lookedUp(kBaseRoll, plainRoll());
    s.rollPassed();
    s.mergeOpened();
    return s;
}

RollFacts otherRoll()
{
    RollFacts r = plainRoll();
    r.lot = QStringLiteral("LOT-B");
    r.codes[0] = QStringLiteral("CM40");
    return r;
}

struct OutOfOrder {
    const char* name;
    StationState (*before)();
    void (*event)(StationState&);
};

// clang-format off
const OutOfOrder kOutOfOrder[] = {
    {"a truck typed before a worker was chosen", [] { return StationState(); }, [](StationState& s) { s.truckTyped(QStringLiteral("29A")); }},
    {"Enter in the truck field before a worker was chosen", [] { return StationState(); }, [](StationState& s) { s.truckEntered(); }},
    {"a base roll scanned before the truck was entered", chosen, [](StationState& s) { s.lookedUp(kBaseRoll, plainRoll()); }},
    {"a roll passing before the truck was entered", chosen, [](StationState& s) { s.rollPassed(); }},
    {"a merge roll scanned before any roll passed", openLoad, [](StationState& s) { s.lookedUp(kMergeRoll, plainRoll()); }},
    {"a roll passing that was never looked up", openLoad, [](StationState& s) { s.rollPassed(); }},
    {"a roll passing after its refusal", [] { StationState s = openLoad(); RollFacts r = plainRoll(); r.shipped = QStringLiteral("Y"); s.lookedUp(kBaseRoll, r); return s; }, [](StationState& s) { s.rollPassed(); }},
    {"a roll passing twice", [] { StationState s = openLoad(); s.lookedUp(kBaseRoll, plainRoll()); s.rollPassed(); return s; }, [](StationState& s) { s.rollPassed(); }},
    {"the merge roll field opened with no base roll", openLoad, [](StationState& s) { s.mergeOpened(); }},
    {"the merge roll field opened after a new team", [] { StationState s = passed(); s.rollPanelReset(); return s; }, [](StationState& s) { s.mergeOpened(); }},
    {"a truck typed after the base roll passed", passed, [](StationState& s) { s.truckTyped(QStringLiteral("77")); }},
    {"Enter in the truck field after the base roll passed", passed, [](StationState& s) { s.truckEntered(); }},
    {"a base roll scanned after one passed", passed, [](StationState& s) { s.lookedUp(kBaseRoll, otherRoll()); }},
    {"the worker cleared under a load whose roll passed", passed, [](StationState& s) { s.workerCleared(); }},
    {"the focus on a roll field that does not exist", passed, [](StationState& s) { s.rollFieldFocused(2); }},
};
// clang-format on

TEST(StationState, EventsOutOfOrderLeaveTheStateAsItWas)
{
    for (const OutOfOrder& c : kOutOfOrder) {
        SCOPED_TRACE(c.name);
        const StationState before = c.before();
        StationState after = before;
        c.event(after);
        EXPECT_TRUE(after == before);
    }
}

// From the base roll that passed until the load ends, its worker, truck and
// base roll stay, whatever else the operator does on the panel; then the end
// of the load, a new team, or a worker chosen on the roster left in front
// ends it.
TEST(StationState, TheBaseRollWorkerAndTruckStayUntilTheLoadEnds)
{
    StationState s = passed();
    const LoadKey load = s.key();
    const RollFacts base = s.base();
    ASSERT_EQ(load, (LoadKey{"2024/03/07", "29A", "E001"}));

    s.truckTyped(QStringLiteral("77"));
    s.truckEntered();
    s.lookedUp(kBaseRoll, otherRoll());
    s.workerCleared();
    s.lookedUp(kMergeRoll, otherRoll()); // refused
    s.lookedUp(kMergeRoll, plainRoll()); // passes
    EXPECT_TRUE(s.rollPassed());
    s.mergeOpened();
    s.teamSelected(2);
    s.rollFieldFocused(kBaseRoll);
    EXPECT_EQ(s.key(), load);
    EXPECT_EQ(s.base(), base);
    EXPECT_EQ(s.stage(), LoadStage::MergeRolls);

    // clang-format off
    const struct {
        const char* name;
        void (*end)(StationState&);
        LoadKey key;
        LoadStage stage;
    } ends[] = {
        {"OK or Cancel", [](StationState& e) { e.loadEnded(); }, {"2024/03/07", "", "E001"}, LoadStage::ChoosingWorker},
        {"a new team", [](StationState& e) { e.rollPanelReset(); e.workerCleared(); }, {"2024/03/07", "", ""}, LoadStage::ChoosingWorker},
        {"a worker on the roster in front", [](StationState& e) { e.rosterTouched(QStringLiteral("E002"), QStringLiteral("Worker 02")); }, {"2024/03/07", "", "E002"}, LoadStage::TruckNumber},
        {"a cell of blanks on the roster in front: the same worker", [](StationState& e) { e.rosterTouched(QStringLiteral("  "), QStringLiteral("  ")); }, {"2024/03/07", "", "E001"}, LoadStage::TruckNumber},
    };
    // clang-format on
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        StationState ended = s;
        e.end(ended);
        EXPECT_EQ(ended.key(), e.key);
        EXPECT_EQ(ended.stage(), e.stage);
        EXPECT_FALSE(ended.open().baseRoll)
            << "the base roll field opens only with Enter on a truck";
    }
}

// A long walk of every event in random order (a fixed seed, so a failure
// repeats): after each one the rules still hold.
TEST(StationState, TheRulesHoldOnARandomWalk)
{
    std::mt19937 random(20240307);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QString codes[] = {QString(), QStringLiteral("E001"), QStringLiteral("  "),
                             QStringLiteral("E002")};
    RollFacts refused = plainRoll();
    refused.checkStatus = QStringLiteral("M");
    const RollFacts rolls[] = {plainRoll(), otherRoll(), refused};

    StationState s;
    bool passedSinceReset = false; // a roll passed since the last new team
    for (int step = 0; step < 20000; ++step) {
        const StationState before = s;
        const int event = pick(17);
        switch (event) {
        case 0: {
            const QString& code = codes[pick(4)];
            s.rosterTouched(code, code + QStringLiteral(" name"));
            break;
        }
        case 1:
            s.rollPanelReset();
            passedSinceReset = false;
            break;
        case 2:
            s.workerCleared();
            break;
        case 3:
            s.teamSelected(pick(7) - 1);
            break;
        case 4:
            s.workShiftRead(pick(2) ? QStringLiteral("2024/03/07") : QStringLiteral("2024/03/08"),
                            QStringLiteral("(Day)"));
            break;
        case 5:
            s.truckEntered();
            break;
        case 6:
            s.truckTyped(QString::number(pick(3)));
            break;
        case 7:
        case 8:
            s.lookedUp(qint16(pick(2)), rolls[pick(3)]);
            break;
        case 9:
        case 10:
            passedSinceReset = s.rollPassed() || passedSinceReset;
            break;
        case 11:
            s.mergeOpened();
            break;
        case 12:
            s.loadEnded();
            break;
        case 13:
            s.rollFieldFocused(qint16(pick(4) - 1));
            break;
        case 14:
            if (pick(2))
                s.passwordBoxFocused();
            else
                s.keypadReleased();
            break;
        case 15:
            s.truckFieldFocused();
            break;
        case 16:
            if (s.ticked(500 * (pick(4) + 1)))
                s.counted();
            break;
        }
        SCOPED_TRACE(::testing::Message() << "step " << step << ", event " << event);
        const OpenInputs& open = s.open();
        ASSERT_TRUE(s.team() >= 0 && s.team() <= 4);
        ASSERT_TRUE(s.ActiveBarcodeIndex() == kBaseRoll || s.ActiveBarcodeIndex() == kMergeRoll);
        ASSERT_TRUE(s.IdleTime() >= 0 && s.IdleTime() <= StationState::kIdleLimit + 2000);
        // The truck and base roll fields are closed while a load's roll has passed.
        if (s.stage() == LoadStage::MergeRolls) {
            ASSERT_FALSE(open.truck || open.baseRoll);
        }
        // The base roll field opens only with Enter on the truck.
        if (open.baseRoll) {
            ASSERT_TRUE(s.stage() == LoadStage::BaseRoll || s.stage() == LoadStage::TruckNumber);
        }
        // The merge roll field opens only after a roll passed.
        if (open.mergeRoll) {
            ASSERT_TRUE(passedSinceReset);
        }
        // Within a load whose roll passed, its worker, truck and base roll stay.
        if (before.stage() == LoadStage::MergeRolls && s.stage() == LoadStage::MergeRolls) {
            ASSERT_EQ(s.key().truck, before.key().truck);
            ASSERT_EQ(s.workerCode(), before.workerCode());
            ASSERT_EQ(s.base(), before.base());
        }
    }
}

} // namespace
