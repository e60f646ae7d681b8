// The roster the operator picks a worker from: which cell shows which
// worker, what a touch picks, which cell is marked, and the pages.
#include "load/TeamRoster.h"

#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const RosterCell& cell, std::ostream* os)
{
    *os << "(" << cell.col << ", " << cell.row << ")";
}

namespace
{

// Workers 1..count, "E001" shown as "Worker 01\r\n(E001)".
TeamRoster rosterOf(int count)
{
    TeamRoster roster;
    for (int n = 1; n <= count; ++n) {
        const QString code = QStringLiteral("E%1").arg(n, 3, 10, QLatin1Char('0'));
        roster.add(
            {code, QStringLiteral("Worker %1\r\n(%2)").arg(n, 2, 10, QLatin1Char('0')).arg(code)});
    }
    return roster;
}

TEST(TeamRoster, EachWorkerHasItsCellAndATouchThereChoosesThem)
{
    const TeamRoster roster = rosterOf(40);
    const struct {
        int worker; // 1-based, in roster order
        RosterCell cell;
        int page;
    } cases[] = {
        {1, {2, 1}, 1},   {5, {2, 5}, 1},   {6, {4, 1}, 1},   {20, {8, 5}, 1},
        {21, {10, 1}, 2}, {39, {16, 4}, 2}, {40, {16, 5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worker);
        EXPECT_EQ(TeamRoster::cellOf(c.worker - 1), c.cell);
        EXPECT_EQ(TeamRoster::pageOf(c.cell), c.page);
        const std::optional<RosterWorker> touched = roster.workerAt(c.cell.col, c.cell.row);
        ASSERT_TRUE(touched);
        EXPECT_EQ(*touched, roster.workers()[c.worker - 1]);
    }
}

TEST(TeamRoster, CellsWithoutAWorkerPickNobody)
{
    const TeamRoster roster = rosterOf(7); // the second pair holds workers 6 and 7
    const RosterCell none[] = {
        {1, 1},  // a code column
        {3, 2},  // a code column
        {0, 0},  // the header's corner
        {2, 0},  // the header row
        {2, 6},  // below the grid
        {4, 3},  // the pair's first empty row
        {6, 1},  // an empty pair
        {18, 1}, // beyond the grid
    };
    for (const RosterCell& cell : none) {
        SCOPED_TRACE(::testing::PrintToString(cell));
        EXPECT_FALSE(roster.workerAt(cell.col, cell.row));
    }
    EXPECT_TRUE(roster.workerAt(4, 2));
}

TEST(TeamRoster, NoMoreThanFortyWorkers)
{
    TeamRoster roster = rosterOf(40);
    EXPECT_FALSE(roster.add({QStringLiteral("E041"), QStringLiteral("Worker 41\r\n(E041)")}));
    EXPECT_EQ(roster.size(), 40);
    EXPECT_EQ(roster.cellShowing(QStringLiteral("Worker 41\r\n(E041)")), RosterCell{});
}

TEST(TeamRoster, TheChosenWorkersCellIsMarkedTheLastOneShowingIt)
{
    TeamRoster roster = rosterOf(22);
    EXPECT_EQ(roster.cellShowing(QStringLiteral("Worker 22\r\n(E022)")), (RosterCell{10, 2}));
    EXPECT_EQ(roster.cellShowing(QStringLiteral("Worker 22")), RosterCell{}) << "the whole text";
    EXPECT_EQ(roster.cellShowing(QString()), RosterCell{});
    // Two workers with the same name and code: the later one is marked.
    roster.add({QStringLiteral("E003"), QStringLiteral("Worker 03\r\n(E003)")});
    EXPECT_EQ(roster.cellShowing(QStringLiteral("Worker 03\r\n(E003)")), (RosterCell{10, 3}));

    roster.clear();
    EXPECT_EQ(roster.cellShowing(QStringLiteral("Worker 03\r\n(E003)")), RosterCell{});
    EXPECT_FALSE(roster.workerAt(2, 1));
}

TEST(TeamRoster, Pages)
{
    EXPECT_FALSE(TeamRoster::needsTwoPages(20));
    EXPECT_TRUE(TeamRoster::needsTwoPages(21));
    EXPECT_TRUE(TeamRoster::needsTwoPages(41)) << "counted before the cut to forty";
    EXPECT_EQ(TeamRoster::pageOf(RosterCell{}), 1) << "no marked worker: the first page";
    EXPECT_EQ(TeamRoster::firstColumnOf(1), 1);
    EXPECT_EQ(TeamRoster::firstColumnOf(2), 9);

    TeamRoster roster;
    EXPECT_EQ(roster.page(), 1);
    roster.turnTo(2);
    EXPECT_EQ(roster.page(), 2);
    roster.clear();
    EXPECT_EQ(roster.page(), 2) << "a roster read afresh keeps the page until it sets one";
    roster.turnTo(0);
    EXPECT_EQ(roster.page(), 1);
}

} // namespace
