#pragma once

#include "base/Result.h"

class DbRecordset;

// A write transaction on a query object, begun when it is made (see
// DbRecordset::BeginTrans: on the embedded engine it takes the write lock at
// once). One that goes out of scope with neither commit() nor rollback()
// called, because an error was raised inside it, is rolled back, so a
// program that is going down never keeps the write lock.
//
// A commit that fails has been rolled back: commit() says so, and the caller
// answers as for a write that failed.
class DbTransaction
{
public:
    explicit DbTransaction(DbRecordset& rs);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    // Whether the transaction opened, and why not. The station's handlers
    // write on without it (see RollChecking); a caller that must not write
    // outside a transaction (the pre-flight check) asks.
    const Result<>& began() const { return began_; }

    // Succeeds when the writes are in the database (DbRecordset::CommitTrans).
    Result<> commit();
    void rollback();

private:
    DbRecordset& rs_;
    Result<> began_;
    bool finished_ = false; // commit() or rollback() ran
};
