#pragma once

#include "db/Statement.h"

#include <QList>

struct sqlite3;
struct sqlite3_stmt;

// The plant's server keeps the plan of a statement it has seen and reuses it
// when the same statement comes again with other values. The embedded engine
// gets the same from this cache: the statements of a shape are prepared once
// per connection, with a parameter where each value goes, and kept; each use
// binds its own values and resets them at once, so they hold no lock and no
// snapshot between uses.
//
// A session's connection keeps its cache in its EmbeddedConnection, which
// finalizes the statements before the connection closes.
class StatementCache
{
public:
    explicit StatementCache(int capacity = 32);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The prepared statements of a shape, in text order, or null. The entry
    // becomes the most recently used.
    const QList<sqlite3_stmt*>* find(const StatementShape& shape);
    // Keeps the statements of a shape (the cache finalizes them from now on),
    // dropping the least recently used shape when the cache is full.
    void keep(const StatementShape& shape, QList<sqlite3_stmt*> statements);
    // Finalizes the statements of a shape and forgets it.
    void drop(const StatementShape& shape);

    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        StatementShape shape;
        QList<sqlite3_stmt*> statements;
    };
    static void finalize(Entry& entry);

    int capacity_;
    QList<Entry> entries_; // most recently used last; a few dozen at most
};
