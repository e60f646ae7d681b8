// The station's state without a screen: the road of a load, what a scan
// leads to, what a refusal marks, what Cancel deletes and the idle count.
#include "load/StationState.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using RollRules::Refusal;
using RollRules::RollFacts;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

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
    RollPassed, // the base roll passed (then its row is registered)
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
};
// clang-format on

TEST(StationState, TheRoadOfALoadOpensAndClosesTheInputs)
{
    for (const RoadCase& c : kRoads) {
        SCOPED_TRACE(c.name);
        StationState s;
        for (Step step : c.steps)
            apply(s, step);
        EXPECT_EQ(s.stage, c.stage);
        EXPECT_EQ(s.open.worker, c.open.worker);
        EXPECT_EQ(s.open.truck, c.open.truck);
        EXPECT_EQ(s.open.baseRoll, c.open.baseRoll);
        EXPECT_EQ(s.open.mergeRoll, c.open.mergeRoll);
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
    const StationState s;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " / " + c.merge);
        EXPECT_EQ(s.scanStart(c.index, QString::fromLatin1(c.base), QString::fromLatin1(c.merge)),
                  c.want);
    }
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
        StationState s = openLoad();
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
    EXPECT_EQ(s.stage, LoadStage::MergeRolls);
    EXPECT_FALSE(s.lookedUp(kMergeRoll, plainRoll()));
    EXPECT_EQ(s.base.lot, QStringLiteral("LOT-A"));
}

// After the end of a load the panels still show the loop lengths, and after a
// new team the codes: a merge roll scanned then is compared with what is left.
TEST(StationState, WhatThePanelsKeepAfterALoadIsWhatAMergeRollMeets)
{
    StationState ended = openLoad();
    ASSERT_FALSE(ended.lookedUp(kBaseRoll, plainRoll()));
    ended.loadEnded();
    RollFacts bare;
    bare.loops = plainRoll().loops;
    EXPECT_FALSE(ended.lookedUp(kMergeRoll, bare)) << "LOT and codes gone, loop lengths kept";

    StationState restarted = openLoad();
    ASSERT_FALSE(restarted.lookedUp(kBaseRoll, plainRoll()));
    restarted.rollPanelReset();
    bare = RollFacts();
    bare.codes = plainRoll().codes;
    EXPECT_FALSE(restarted.lookedUp(kMergeRoll, bare)) << "LOT and loop lengths gone, codes kept";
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
    s.rollPassed();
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
    EXPECT_EQ(s.workerName, QString());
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
    EXPECT_FALSE(s.ticked(500));
    s.IdleTime = 59000;
    s.counted(); // a touch just before the minute puts it off
    EXPECT_FALSE(s.ticked(500));

    s.activated(); // the window activated: the next tick returns
    EXPECT_TRUE(s.ticked(500));
    s.counted();
    // A slower timer reaches the minute in fewer ticks.
    EXPECT_FALSE(s.ticked(30000));
    EXPECT_TRUE(s.ticked(30000));
}

} // namespace
