#pragma once

#include "db/Statement.h"

#include <algorithm>
#include <utility>
#include <vector>

// The plant's server keeps the plan of a statement it has seen and reuses it
// when the same statement comes again with other values. Both engines keep
// what they prepared for a shape the same way, in this cache: the statements
// of a shape are prepared once per connection, with a parameter where each
// value goes, and kept; each use binds its own values and lets go of its rows
// at once, so they hold no lock and no snapshot between uses.
//
// Kept is what an engine prepared for one shape (db/EmbeddedConnection.cpp,
// db/OdbcConnection.cpp): movable, and freeing its statements when destroyed.
// A connection keeps its cache until right before it closes, so the
// statements are freed while the connection stands. A cache of capacity 0
// keeps nothing: each statement is prepared, run and freed.
template <typename Kept> class StatementCache
{
public:
    explicit StatementCache(int capacity = 32) : capacity_(std::max(capacity, 0)) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // What is kept for a shape, or null. The entry becomes the most recently used.
    Kept* find(const StatementShape& shape)
    {
        auto it = entries_.end();
        while (it != entries_.begin()) {
            --it;
            if (it->first == shape) {
                std::rotate(it, it + 1, entries_.end());
                return &entries_.back().second;
            }
        }
        return nullptr;
    }
    // Keeps what was prepared for a shape (freed by the cache from now on),
    // dropping the least recently used shape when the cache is full.
    void keep(const StatementShape& shape, Kept kept)
    {
        drop(shape);
        if (capacity_ == 0)
            return;
        if (int(entries_.size()) >= capacity_)
            entries_.erase(entries_.begin());
        entries_.emplace_back(shape, std::move(kept));
    }
    // Frees what is kept for a shape and forgets it (a statement that failed
    // is prepared afresh next time).
    void drop(const StatementShape& shape)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == shape) {
                entries_.erase(it);
                return;
            }
        }
    }
    void clear() { entries_.clear(); }

    int size() const { return int(entries_.size()); }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::vector<std::pair<StatementShape, Kept>> entries_; // most recently used last
};
