#include "db/StatementCache.h"

#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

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

namespace statementcache
{
namespace
{

std::mutex registryMutex;
std::unordered_map<sqlite3*, std::unique_ptr<StatementCache>>& registry()
{
    static std::unordered_map<sqlite3*, std::unique_ptr<StatementCache>> caches;
    return caches;
}

} // namespace

void keepStatements(sqlite3* handle, int capacity)
{
    if (!handle)
        return;
    const std::lock_guard lock(registryMutex);
    auto& caches = registry();
    if (!caches.count(handle))
        caches.emplace(handle, std::make_unique<StatementCache>(capacity));
}

void releaseStatements(sqlite3* handle)
{
    std::unique_ptr<StatementCache> cache;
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

StatementCache* cacheOf(sqlite3* handle)
{
    const std::lock_guard lock(registryMutex);
    auto& caches = registry();
    const auto it = caches.find(handle);
    return it == caches.end() ? nullptr : it->second.get();
}

} // namespace statementcache
