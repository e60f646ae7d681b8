/*
 * Keeps a team's roster workers in query order, up to kCapacity of them, and maps a worker's index
 * to its display cell and back, so that cellOf and workerAt are inverses on the display columns.
 */
#include "load/TeamRoster.h"

bool TeamRoster::add(const RosterWorker& worker)
{
    if (workers_.size() >= kCapacity)
        return false;
    workers_.append(worker);
    return true;
}

RosterCell TeamRoster::cellOf(qsizetype n)
{
    // Five workers fill each column pair from the top. For n = 7: column 2 * (7 / 5) + 2 = 4 and
    // row 7 % 5 + 1 = 3, so the cell is (4, 3).
    return {int(2 * (n / kRows) + 2), int(n % kRows + 1)};
}

std::optional<RosterWorker> TeamRoster::workerAt(int col, int row) const
{
    if (col < 2 || col % 2 != 0 || row < 1 || row > kRows)
        return std::nullopt;
    const qsizetype n = qsizetype(col / 2 - 1) * kRows + (row - 1);
    if (n >= workers_.size())
        return std::nullopt;
    return workers_[n];
}

RosterCell TeamRoster::cellShowing(const QString& shown) const
{
    for (qsizetype n = workers_.size() - 1; n >= 0; --n)
        if (workers_[n].shown == shown)
            return cellOf(n);
    return {};
}

int TeamRoster::pageOf(const RosterCell& cell)
{
    return cell.col > kLastColumnOfFirstPage ? 2 : 1;
}
