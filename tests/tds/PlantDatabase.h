#pragma once

#include "SqlTypes.h"
#include "TdsWire.h"
#include "Values.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One client's connection to the plant file: the T-SQL it sends run on
// SQLite through the station's own dialect, answered as SQL Server answers.
//
// - Statements run one after another as SQLite prepares them (a batch is
//   not compiled whole: an error in a later statement leaves the earlier
//   ones done). T-SQL that SQLite lacks is done here: BEGIN TRAN / COMMIT /
//   ROLLBACK (and IF @@TRANCOUNT > 0 before them), SET (NOCOUNT,
//   XACT_ABORT and IMPLICIT_TRANSACTIONS are honoured, the rest accepted),
//   USE, @@TRANCOUNT,
//   @@SPID, @@ROWCOUNT, N'...' literals, statements without semicolons.
// - A transaction is an SQLite BEGIN IMMEDIATE: it holds the file's write
//   lock from its start, where SQL Server would lock rows as it goes.
// - A small sys catalogue (sys.objects, sys.tables, sys.columns,
//   sys.indexes, sys.index_columns) is made at login from the plant file's
//   schema, with OBJECT_ID().
class PlantDatabase
{
public:
    struct Identity {
        QString server;   // the server's name in its messages
        QString database; // the database it holds
        int spid = 0;
    };
    PlantDatabase(const PlantTypes& types, const Identity& identity);
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    bool open(const QString& path, QString* error);
    // The types of the sys catalogue's columns, as SQL Server gives them.
    static void describeCatalogue(PlantTypes& types);

    // Called while a statement waits for another client's lock; it waits a
    // little, watching the client. What then: go on waiting, give up (the
    // statement fails with a lock timeout), or stop (the client cancelled or
    // went away).
    enum class LockWait { Wait, TimedOut, Cancelled };
    void setLockWait(std::function<LockWait()> wait) { lockWait_ = std::move(wait); }

    // Runs a T-SQL text. Its results, messages and DONE tokens (DONEINPROC
    // inside a procedure call) go to out; the closing DONE of a batch too.
    // False when an error was sent.
    bool run(const QString& tsql, const std::vector<values::Param>& params, tds::Tokens& out,
             bool inProcedure);
    // The columns a prepared T-SQL text's first result will have, as a
    // COLMETADATA with no rows (sp_prepare's answer): nothing for a text
    // without a result, an error for one that does not compile.
    bool describe(const QString& tsql, tds::Tokens& out);
    // Whether the last run stopped because its client cancelled a wait.
    bool cancelled() const { return cancelled_; }
    // The runs that follow end right after the first statement whose text
    // holds this (any case): where a test drops the link in the middle of a
    // request, after that statement ran and before the next. Empty: none.
    void setStopAfter(const QString& pattern) { stopAfter_ = pattern; }

    // The transaction manager's requests; false when an error was sent.
    bool begin(tds::Tokens& out);
    bool commit(tds::Tokens& out);
    bool rollback(tds::Tokens& out);
    // The open transaction rolled back by the server (a deadlock victim).
    void abandonTransaction(tds::Tokens& out);
    int tranCount() const { return tranCount_; }

    // An error (class > 10) or message as this server words it.
    void message(tds::Tokens& out, int number, int state, int cls, const QString& text) const;
    // The text SQL Server gives a duplicate of the first unique key that
    // an INSERT into the text's table could break: for errors asked for.
    void duplicateKeyError(tds::Tokens& out, int number, const QString& statement,
                           const QString& value) const;

    const Identity& identity() const { return identity_; }

private:
    struct Pending;
    bool runStatement(sqlite3_stmt* stmt, const std::vector<values::Param>& params,
                      tds::Tokens& out, Pending& done, bool& stop);
    // A control statement of T-SQL at pos, done; false when there is none.
    bool control(const QString& text, qsizetype& pos, tds::Tokens& out, Pending& done,
                 bool& failed);
    void sqliteError(tds::Tokens& out, int code, const QString& text, bool& statementOnly);
    bool exec(const char* sql);
    bool buildCatalogue(QString* error);
    bool watchRows(QString* error);
    // The T-SQL words SQLite lacks, beyond the station's dialect.
    QString withGlobals(const QString& text) const;
    void columnsOf(sqlite3_stmt* stmt, std::vector<values::Column>& columns,
                   const std::vector<values::Cell>& cells) const;

    static int busy(void* self, int count);
    static void noteRow(struct sqlite3_context* context, int argc, struct sqlite3_value** argv);

    const PlantTypes& types_;
    Identity identity_;
    sqlite3* db_ = nullptr;
    std::function<LockWait()> lockWait_;
    bool cancelled_ = false;
    int tranCount_ = 0;
    quint64 descriptor_ = 0;
    bool nocount_ = false;
    bool xactAbort_ = false; // SET XACT_ABORT ON: an error ends the request and its transaction
    QString stopAfter_;
    bool implicit_ = false;
    qint64 lastCount_ = 0;
    QHash<QString, int> objectIds_;       // upper-case table name -> object_id
    QHash<QString, QStringList> columns_; // table -> its columns, in order
    QHash<QString, QStringList> lastRow_; // table -> the values of the last row written
    QString rowError_;                    // a length check's error, for the statement
};
