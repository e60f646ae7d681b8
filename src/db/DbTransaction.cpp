#include "db/DbTransaction.h"

#include "db/DbRecordset.h"

DbTransaction::DbTransaction(DbRecordset& rs) : rs_(rs), began_(rs.BeginTrans())
{
}

DbTransaction::~DbTransaction()
{
    if (!began_ || finished_)
        return;
    // Only while an error unwinds: the rollback's own failure (the
    // connection is gone) must not end the program before the error's report.
    try {
        rs_.RollbackTrans();
    } catch (...) {
    }
}

Result<> DbTransaction::commit()
{
    finished_ = true;
    return rs_.CommitTrans();
}

void DbTransaction::rollback()
{
    finished_ = true;
    rs_.RollbackTrans();
}
