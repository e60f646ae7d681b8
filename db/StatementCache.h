#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The plant's server keeps the plan of a statement it has seen and reuses it
// when the same statement comes again with other values. The embedded engine
// gets the same from this cache: a statement's string literals are taken out
// as parameters (its shape), and the statements of a shape are prepared once
// per connection and kept, reset after every use so they hold no lock and no
// snapshot between uses.
//
// Only connections a session has opened keep statements (keepStatements), and
// the session finalizes them before it closes the connection: SQLite refuses
// to close a connection that still has prepared statements.
namespace statementcache
{

// A statement text with its string literals taken out.
struct Shape {
    QByteArray text;          // the statement with '?' for each literal taken out
    QList<QByteArray> values; // the literals' values (quotes undone), in order
};

// The shape of an SQLite statement text. A literal is taken out where it
// stands for a value: after "=", "<", ">", "(", "," or an arithmetic sign.
// Elsewhere (a column alias, a literal right after SELECT) it stays in the
// text. No shape (nothing is cached) for a text holding a NUL or parameters
// of its own, or one that does not begin with a query, a change or a
// transaction statement (SQLite takes no parameters in a PRAGMA or a table's
// definition).
std::optional<Shape> shapeOf(const QByteArray& sqliteText);

// From now on the connection keeps the statements it runs, up to capacity shapes.
void keepStatements(sqlite3* handle, int capacity = 32);
// Finalizes the connection's statements and stops keeping them. Call before
// the connection closes.
void releaseStatements(sqlite3* handle);

class Cache;
// The connection's cache, or null when the connection keeps no statements.
Cache* cacheOf(sqlite3* handle);

class Cache
{
public:
    explicit Cache(int capacity);
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The prepared statements of a shape, in text order, or null. The entry
    // becomes the most recently used.
    const QList<sqlite3_stmt*>* find(const QByteArray& shapeText);
    // The shape and statements kept for a statement text that had no values to
    // take out (its shape is its own translation), or null: such a statement
    // (the clock's, a transaction's) is then run again without translating it.
    const QList<sqlite3_stmt*>* findText(const QString& text, const QByteArray** shapeText);
    // Keeps the statements of a shape (the cache finalizes them from now on),
    // dropping the least recently used shape when the cache is full. source is
    // the statement text the shape came from, kept when it had no values.
    void insert(const QByteArray& shapeText, QList<sqlite3_stmt*> statements,
                const QString& source = {});
    // Finalizes the statements of a shape and forgets it.
    void drop(const QByteArray& shapeText);

    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        QByteArray shape;
        QList<sqlite3_stmt*> statements;
        QString source; // the statement text, for a shape without values
    };
    static void finalize(Entry& entry);
    // The entry at i (none for -1), made the most recently used.
    Entry* use(qsizetype i);

    int capacity_;
    QList<Entry> entries_; // most recently used last; a few dozen at most
};

} // namespace statementcache
