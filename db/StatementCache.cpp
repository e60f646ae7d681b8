/*
 * Keeps prepared SQLite statements as one list per shape, ordered from least to most recently
 * used, with at most capacity entries. find moves a hit to the back. keep replaces any entry of
 * the same shape and evicts the front entry when full. Every evicted, dropped or remaining entry
 * has its statements finalized.
 */
#include "db/StatementCache.h"

#include <sqlite3.h>

// A capacity below 1 becomes 1.
StatementCache::StatementCache(int capacity) : capacity_(capacity < 1 ? 1 : capacity)
{
}

StatementCache::~StatementCache()
{
    for (Entry& entry : entries_)
        finalize(entry);
}

void StatementCache::finalize(Entry& entry)
{
    for (sqlite3_stmt* stmt : entry.statements)
        sqlite3_finalize(stmt);
    entry.statements.clear();
}

const QList<sqlite3_stmt*>* StatementCache::find(const StatementShape& shape)
{
    qsizetype i = entries_.size() - 1;
    while (i >= 0 && !(entries_[i].shape == shape))
        --i;
    if (i < 0)
        return nullptr;
    if (i != entries_.size() - 1)
        entries_.move(i, entries_.size() - 1);
    // The pointer stays valid only until the next keep or drop, since both move or remove entries.
    return &entries_.last().statements;
}

void StatementCache::keep(const StatementShape& shape, QList<sqlite3_stmt*> statements)
{
    drop(shape);
    if (entries_.size() >= capacity_) {
        finalize(entries_.first());
        entries_.removeFirst();
    }
    entries_.append({shape, std::move(statements)});
}

void StatementCache::drop(const StatementShape& shape)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].shape == shape) {
            finalize(entries_[i]);
            entries_.removeAt(i);
            return;
        }
    }
}
