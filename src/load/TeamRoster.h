#pragma once

#include <QList>
#include <QString>
#include <optional>

// One worker of a team's roster: the code as the plant's worker table holds
// it (blanks and all) and the text the roster shows (name, then the code in
// brackets).
struct RosterWorker {
    QString code;
    QString shown;
    bool operator==(const RosterWorker&) const = default;
};

// A cell of the roster grid, numbered as the plant numbers them: columns 1
// to 16 in pairs (the hidden code column, then the display column), rows 1
// to 5. (0, 0) is the header's corner and holds no worker.
struct RosterCell {
    int col = 0;
    int row = 0;
    bool operator==(const RosterCell&) const = default;
};

// The roster the operator picks a worker from: a team's active workers in
// the order the roster query gives them (by name), at most forty, in the
// cells they are shown in, and the page shown. The grid shows it; what a
// touch picks and which cell is marked come from here.
class TeamRoster
{
public:
    static constexpr int kRows = 5;                  // one worker per row and column pair
    static constexpr int kPairs = 8;                 // code column + display column
    static constexpr int kCapacity = kRows * kPairs; // forty workers
    static constexpr int kPageSize = kCapacity / 2;  // four pairs on a page
    static constexpr int kLastColumnOfFirstPage = 8; // pages start at columns 1 and 9

    // A roster read afresh: no worker until the rows come.
    void clear() { workers_.clear(); }
    // The next worker in roster order; not taken (false) beyond forty.
    bool add(const RosterWorker& worker);
    qsizetype size() const { return workers_.size(); }
    const QList<RosterWorker>& workers() const { return workers_; }

    // The display cell of the n-th worker (from 0): the five rows of the
    // first pair from the top, then the next pair.
    static RosterCell cellOf(qsizetype n);
    // The worker a display cell shows; none for an empty cell, a code
    // column or a header.
    std::optional<RosterWorker> workerAt(int col, int row) const;
    // The cell that marks the worker showing this text: the last one that
    // shows it; (0, 0) when none does.
    RosterCell cellShowing(const QString& shown) const;

    // A roster of more than twenty rows is shown on two pages (counted
    // before it is cut to forty).
    static bool needsTwoPages(qint32 rowCount) { return rowCount > kPageSize; }
    // The page a cell is on, 1 or 2; no cell is on the first.
    static int pageOf(const RosterCell& cell);
    // The grid's first visible column for a page.
    static int firstColumnOf(int page) { return page == 2 ? kLastColumnOfFirstPage + 1 : 1; }
    // The page shown: 2, or 1 for anything else. It stays from roster to
    // roster until a roster of its own sets it.
    void turnTo(int page) { page_ = page == 2 ? 2 : 1; }
    int page() const { return page_; }

private:
    QList<RosterWorker> workers_;
    int page_ = 1;
};
