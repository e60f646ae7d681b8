#include "db/StatementCache.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

namespace statementcache
{
namespace
{

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A literal after one of these stands for a value.
bool takesValue(char previous)
{
    switch (previous) {
    case '=':
    case '<':
    case '>':
    case '(':
    case ',':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '|':
        return true;
    default:
        return false;
    }
}

// Where a quoted part that starts at from ends (one past its closing
// character), a doubled closing character inside it counting as one; -1 when
// it is not closed.
qsizetype quotedEnd(const QByteArray& text, qsizetype from, char close, bool doubled)
{
    const qsizetype n = text.size();
    for (qsizetype j = from + 1; j < n; ++j) {
        if (text[j] != close)
            continue;
        if (doubled && j + 1 < n && text[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

// Where a comment that starts at i ends (its line's end, or past "*/"); -1
// when none starts there.
qsizetype commentEnd(const QByteArray& text, qsizetype i)
{
    const qsizetype n = text.size();
    if (i + 1 >= n)
        return -1;
    if (text[i] == '-' && text[i + 1] == '-') {
        const qsizetype end = text.indexOf('\n', i);
        return end < 0 ? n : end;
    }
    if (text[i] == '/' && text[i + 1] == '*') {
        const qsizetype end = text.indexOf("*/", i + 2);
        return end < 0 ? n : end + 2;
    }
    return -1;
}

std::mutex registryMutex;
std::unordered_map<sqlite3*, std::unique_ptr<Cache>>& registry()
{
    static std::unordered_map<sqlite3*, std::unique_ptr<Cache>> caches;
    return caches;
}

// Whether a text begins with a statement that takes parameters: SQLite
// refuses them in a PRAGMA or a table's definition.
bool takesParameters(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && isBlank(text[i]))
            ++i;
        const qsizetype comment = commentEnd(text, i);
        if (comment < 0)
            break;
        i = comment;
    }
    qsizetype end = i;
    while (end < n && std::isalpha(static_cast<unsigned char>(text[end])))
        ++end;
    const QByteArray word = text.mid(i, end - i).toUpper();
    for (const char* known : {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "VALUES",
                              "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (word == known)
            return true;
    return false;
}

} // namespace

std::optional<Shape> shapeOf(const QByteArray& text)
{
    // The engine ends a statement's text at a NUL, so the statement fails as a
    // whole; as a parameter the NUL would go into the value and be written.
    if (text.contains('\0') || !takesParameters(text))
        return std::nullopt;
    Shape shape;
    const qsizetype n = text.size();
    qsizetype kept = 0; // text from here on is not in shape.text yet
    bool changed = false;
    char previous = 0; // the last character that is neither blank nor comment
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '?' || c == ':' || c == '@' || c == '$')
            return std::nullopt;
        if (c == '\'') {
            const qsizetype end = quotedEnd(text, i, '\'', true);
            if (end < 0)
                return std::nullopt; // the engine reports the unclosed literal
            if (takesValue(previous)) {
                if (!changed) {
                    shape.text.reserve(n);
                    changed = true;
                }
                shape.text.append(text.constData() + kept, i - kept).append('?');
                kept = end;
                QByteArray value = text.mid(i + 1, end - i - 2);
                value.replace("''", "'");
                shape.values.append(std::move(value));
            }
            previous = '\'';
            i = end;
            continue;
        }
        if (c == '"' || c == '[' || c == '`') {
            const qsizetype end = quotedEnd(text, i, c == '[' ? ']' : c, c != '[');
            if (end < 0)
                return std::nullopt;
            previous = text[end - 1];
            i = end;
            continue;
        }
        if (const qsizetype comment = commentEnd(text, i); comment >= 0) {
            i = comment;
            continue;
        }
        if (!isBlank(c))
            previous = c;
        ++i;
    }
    // A text without values to take out is its own shape, shared, not copied.
    if (!changed)
        shape.text = text;
    else
        shape.text.append(text.constData() + kept, n - kept);
    return shape;
}

Cache::Cache(int capacity) : capacity_(capacity < 1 ? 1 : capacity)
{
}

Cache::~Cache()
{
    for (Entry& entry : entries_)
        finalize(entry);
}

void Cache::finalize(Entry& entry)
{
    for (sqlite3_stmt* stmt : entry.statements)
        sqlite3_finalize(stmt);
    entry.statements.clear();
}

Cache::Entry* Cache::use(qsizetype i)
{
    if (i < 0)
        return nullptr;
    if (i != entries_.size() - 1)
        entries_.move(i, entries_.size() - 1);
    return &entries_.last();
}

const QList<sqlite3_stmt*>* Cache::find(const QByteArray& shapeText)
{
    qsizetype i = entries_.size() - 1;
    while (i >= 0 && entries_[i].shape != shapeText)
        --i;
    const Entry* entry = use(i);
    return entry ? &entry->statements : nullptr;
}

const QList<sqlite3_stmt*>* Cache::findText(const QString& text, const QByteArray** shapeText)
{
    qsizetype i = entries_.size() - 1;
    while (i >= 0 && (entries_[i].source.isEmpty() || entries_[i].source != text))
        --i;
    const Entry* entry = use(i);
    if (!entry)
        return nullptr;
    *shapeText = &entry->shape;
    return &entry->statements;
}

void Cache::insert(const QByteArray& shapeText, QList<sqlite3_stmt*> statements,
                   const QString& source)
{
    drop(shapeText);
    if (entries_.size() >= capacity_) {
        finalize(entries_.first());
        entries_.removeFirst();
    }
    entries_.append({shapeText, std::move(statements), source});
}

void Cache::drop(const QByteArray& shapeText)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].shape == shapeText) {
            finalize(entries_[i]);
            entries_.removeAt(i);
            return;
        }
    }
}

void keepStatements(sqlite3* handle, int capacity)
{
    if (!handle)
        return;
    const std::lock_guard lock(registryMutex);
    auto& caches = registry();
    if (!caches.count(handle))
        caches.emplace(handle, std::make_unique<Cache>(capacity));
}

void releaseStatements(sqlite3* handle)
{
    std::unique_ptr<Cache> cache;
    {
        const std::lock_guard lock(registryMutex);
        auto& caches = registry();
        const auto it = caches.find(handle);
        if (it == caches.end())
            return;
        cache = std::move(it->second);
        caches.erase(it);
    }
}

Cache* cacheOf(sqlite3* handle)
{
    const std::lock_guard lock(registryMutex);
    auto& caches = registry();
    const auto it = caches.find(handle);
    return it == caches.end() ? nullptr : it->second.get();
}

} // namespace statementcache
