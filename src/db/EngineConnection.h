#pragma once

#include "base/Result.h"
#include "db/ResultRows.h"
#include "db/Statement.h"

#include <QString>
#include <vector>

// What an engine answers a statement.
struct EngineOutcome {
    enum Kind {
        Done,
        Failed,     // the statement failed; the connection is still usable
        LinkLost,   // the connection cannot be used any more (the file gone, the link down)
        Unwritable, // a commit found that nothing can be written (a full disk, a read-only file)
    } kind = Done;
    QString message; // the engine's own words when not Done
    // What kind of failure the statement met (base/Result.h): a row whose key
    // is there already, the database busy with another writer, or anything else.
    FailureKind failure = FailureKind::None;

    bool done() const { return kind == Done; }
    static EngineOutcome failed(QString why, FailureKind failure = FailureKind::Other)
    {
        return {Failed, std::move(why), failure};
    }
};

// The one shape of both engines (db/EmbeddedConnection.h, db/OdbcConnection.h):
// what a query object (DbRecordset) runs its statements and transactions
// through, without knowing which engine is behind it. Each keeps the
// statements of its recent shapes in a StatementCache (db/StatementCache.h).
class EngineConnection
{
public:
    virtual ~EngineConnection() = default;

    // Whether the engine is SQLite (the embedded one, or an SQLite file through
    // ODBC) rather than the plant's SQL Server: the few questions about the
    // database itself are asked differently.
    virtual bool onSqlite() const = 0;

    // Runs a statement. The rows of the first result that has columns go into
    // rows when it is given; the other results are read and dropped.
    virtual EngineOutcome run(const Statement& statement, ResultRows* rows) = 0;

    // What statements run together answered (runTogether): how many gave
    // their rows, in order, and Done or why the next one failed.
    struct Together {
        qsizetype answered = 0;
        EngineOutcome outcome;
    };
    // Runs statements that only read, each asked only when the one before it
    // found rows (a roll's details only for a roll that exists), as one
    // request where the engine is across a network: one round trip to the
    // plant's SQL Server for all of them. Statement i's rows go into rows[i].
    // Once a statement finds nothing, those after it find nothing too, and
    // nothing after it is a failure: where the engine runs them one after
    // another (the embedded engine, with no network to save) they are not
    // run at all.
    virtual Together runTogether(const std::vector<Statement>& statements,
                                 std::vector<ResultRows>& rows)
    {
        Together together;
        rows.assign(statements.size(), ResultRows());
        for (size_t i = 0; i < statements.size(); ++i) {
            together.outcome = run(statements[i], &rows[i]);
            if (!together.outcome.done())
                return together;
            ++together.answered;
            if (rows[i].rowCount() == 0) {
                together.answered = qsizetype(statements.size());
                break;
            }
        }
        return together;
    }

    // Writes, then a read that counts what they wrote, in one transaction:
    // either every write is in the database and the read's rows are in rows,
    // or none is (the transaction rolled back, rows empty) and the outcome
    // says why. Where the engine is across a network, one request: one round
    // trip to the plant's SQL Server. Here, one statement after another.
    virtual EngineOutcome writeTogether(const std::vector<Statement>& writes, const Statement& read,
                                        ResultRows& rows)
    {
        rows.clear();
        EngineOutcome outcome = begin();
        if (!outcome.done())
            return outcome;
        for (const Statement& write : writes)
            if (outcome = run(write, nullptr); !outcome.done())
                break;
        if (outcome.done())
            outcome = run(read, &rows);
        if (outcome.done()) {
            outcome = commit(); // a commit that fails has been rolled back
        } else if (outcome.kind != EngineOutcome::LinkLost) {
            const EngineOutcome rolledBack = rollback();
            if (rolledBack.kind == EngineOutcome::LinkLost)
                outcome = rolledBack;
        }
        if (!outcome.done())
            rows.clear();
        return outcome;
    }

    // Whether the engine sits across a network (the plant's SQL Server),
    // where statements sent together save round trips; the embedded engine
    // has none to save.
    virtual bool acrossNetwork() const { return false; }

    // A write transaction. begin() takes the write lock at once where the
    // engine has one (the embedded engine), so a test made inside the
    // transaction holds until commit. A commit that fails has been rolled back.
    virtual EngineOutcome begin() = 0;
    virtual EngineOutcome commit() = 0;
    virtual EngineOutcome rollback() = 0;

    // One snapshot for the statements of a report where the engine gives it
    // without holding up a writer (the embedded engine in WAL mode); true
    // when one was opened and endSnapshot() lets it go.
    virtual bool beginSnapshot() { return false; }
    virtual void endSnapshot() {}

    // How many shapes the connection keeps prepared.
    virtual int kept() const = 0;
};
