/*
 * Runs T-SQL requests against a SQLite database and writes the replies as TDS tokens, shaping
 * SQLite's results and errors into what a SQL Server client expects. open registers the dialect
 * and helper SQL functions and a busy handler, builds an in-memory sys catalogue from the main
 * schema, and adds temp triggers so that every written row passes rc_row. run rewrites a batch to
 * SQLite and replaces the @@ globals, then walks it: control handles transaction, SET and USE
 * words itself, and each other statement is prepared from the text that remains and stepped by
 * runStatement. Pending holds the latest DONE until the next token shows whether it needs the more
 * flag. The connection state shared by these steps is tranCount_, the SET flags, lastCount_,
 * lastRow_ and cancelled_.
 */
#include "PlantDatabase.h"

#include "CodePage.h"
#include "ResultTyping.h"
#include "db/SqliteDialect.h"

#include <QRegularExpression>
#include <QVariant>
#include <sqlite3.h>

namespace
{

using values::Cell;

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

// Passes the value's byte length rather than relying on a terminator, so the whole value is read.
QString valueText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// Doubles each embedded double quote: a"b becomes "a""b", which is safe to splice into SQL as an
// identifier.
QByteArray quoted(const QString& name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

// The statement kind a DONE names, from the statement's first word.
quint16 commandOf(const char* sql)
{
    // Skips everything before the first letter, then upper-cases the letters that follow. For
    // example, "  with x as (...) select ..." gives WITH, which counts as a SELECT.
    QByteArray word;
    const char* p = sql;
    while (*p && !isalpha(quint8(*p)))
        ++p;
    while (*p && isalpha(quint8(*p)))
        word.append(char(toupper(quint8(*p++))));
    if (word == "SELECT" || word == "WITH" || word == "VALUES")
        return tds::CmdSelect;
    if (word == "INSERT" || word == "REPLACE")
        return tds::CmdInsert;
    if (word == "DELETE")
        return tds::CmdDelete;
    if (word == "UPDATE")
        return tds::CmdUpdate;
    return tds::CmdNone;
}

// These four statement kinds are the ones that open a transaction under IMPLICIT_TRANSACTIONS;
// runStatement checks them before it steps.
bool startsTransaction(quint16 command)
{
    return command == tds::CmdSelect || command == tds::CmdInsert || command == tds::CmdDelete ||
           command == tds::CmdUpdate;
}

// One length byte of 8, then the 64-bit descriptor with its low byte first. For example,
// 0x0000000500000001 becomes 08 01 00 00 00 05 00 00 00.
QByteArray descriptorBytes(quint64 descriptor)
{
    QByteArray b;
    b.append(char(8));
    for (int i = 0; i < 8; ++i)
        b.append(char((descriptor >> (8 * i)) & 0xff));
    return b;
}

// Blanks and comments from pos on.
qsizetype skipBlanks(const QString& text, qsizetype pos)
{
    const qsizetype n = text.size();
    while (pos < n) {
        // Semicolons count as blanks, so empty statements between separators disappear. A comment
        // with no end runs to the end of the text.
        if (text[pos].isSpace() || text[pos] == u';') {
            ++pos;
        } else if (text[pos] == u'-' && pos + 1 < n && text[pos + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', pos);
            pos = end < 0 ? n : end + 1;
        } else if (text[pos] == u'/' && pos + 1 < n && text[pos + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), pos + 2);
            pos = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return pos;
}

// Whether the text begins with a word that begins a T-SQL statement.
bool beginsStatement(const char* text)
{
    // The match ignores case, and the word must not be followed by a letter, digit or underscore,
    // so "SETTINGS" is not taken for SET. text[n] may be the terminating zero, which passes this
    // test.
    static const char* const words[] = {
        "IF",     "BEGIN",  "COMMIT", "ROLLBACK", "SET",   "SELECT", "INSERT",
        "UPDATE", "DELETE", "USE",    "DECLARE",  "PRINT", "EXEC",   "EXECUTE",
        "CREATE", "DROP",   "ALTER",  "TRUNCATE", "SAVE",
    };
    for (const char* word : words) {
        const size_t n = strlen(word);
        if (qstrnicmp(text, word, n) == 0 && !isalnum(quint8(text[n])) && text[n] != '_')
            return true;
    }
    return false;
}

} // namespace

// A DONE token that has not been written yet. Whether it carries DoneMore depends on whether
// anything follows it, so it is held until the next token or the end of the request.
struct PlantDatabase::Pending {
    bool inProcedure = false;
    bool has = false;
    quint16 status = 0;
    quint16 command = 0;
    quint64 rows = 0;

    void write(tds::Tokens& out, bool more)
    {
        if (!has)
            return;
        // Inside a procedure call the token is DONEINPROC; otherwise it is a plain DONE.
        out.done(inProcedure ? tds::DoneInProc : tds::Done,
                 quint16(status | (more ? tds::DoneMore : 0)), command, rows);
        has = false;
    }
    void set(tds::Tokens& out, quint16 s, quint16 c, quint64 r)
    {
        // Before the new DONE is held, the previous one is written with DoneMore, since another
        // token now follows it.
        write(out, true);
        has = true;
        status = s;
        command = c;
        rows = r;
    }
};

PlantDatabase::PlantDatabase(const PlantTypes& types, const Identity& identity)
    : types_(types), identity_(identity)
{
}

PlantDatabase::~PlantDatabase()
{
    // sqlite3_open_v2 can leave a handle in db_ even when it fails, so the destructor closes that
    // handle too.
    if (db_)
        sqlite3_close_v2(db_);
}

bool PlantDatabase::exec(const char* sql)
{
    // Any rows are ignored and no error text is returned; on failure callers read sqlite3_errmsg
    // themselves.
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite calls this while a lock is held by another connection: returning 1 retries and returning
// 0 gives SQLITE_BUSY. With no lockWait_ callback it sleeps 10 ms and retries with no limit. A
// cancel also sets cancelled_, so the caller ends the request with no lock-timeout message.
int PlantDatabase::busy(void* self, int)
{
    auto* db = static_cast<PlantDatabase*>(self);
    if (!db->lockWait_) {
        sqlite3_sleep(10);
        return 1;
    }
    switch (db->lockWait_()) {
    case LockWait::Wait:
        return 1;
    case LockWait::TimedOut:
        return 0;
    case LockWait::Cancelled:
        break;
    }
    db->cancelled_ = true;
    return 0;
}

// The triggers call this with the table name, followed by the NEW value of every column in
// columns_ order. The row's text, with NULL shown as <NULL>, goes to lastRow_ so that a later
// duplicate-key message can quote it. Only the first column that is too long produces an error.
void PlantDatabase::noteRow(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* self = static_cast<PlantDatabase*>(sqlite3_user_data(context));
    const QString table = valueText(argv[0]);
    const QStringList columns = self->columns_.value(table);
    QStringList row;
    QString error;
    for (int i = 1; i < argc; ++i) {
        const bool null = sqlite3_value_type(argv[i]) == SQLITE_NULL;
        const QString text = null ? QString() : valueText(argv[i]);
        row.append(null ? QStringLiteral("<NULL>") : text);
        if (null || i - 1 >= columns.size() || !error.isEmpty())
            continue;
        // SQL Server refuses a text longer than its column; trailing blanks
        // are cut without a word.
        const std::optional<SqlType> type = self->types_.column(table, columns[i - 1]);
        if (!type || !type->isText() || type->length < 0)
            continue;
        // Trailing blanks are stripped before measuring. For a VarChar(4), "ab  " measures 2 and
        // passes, while "abcde" measures 5 and fails with the truncated value "abcd". VarChar is
        // measured in CP949-encoded bytes, other text kinds in UTF-16 units.
        QString kept = text;
        while (kept.endsWith(u' '))
            kept.chop(1);
        const qsizetype size =
            type->kind == SqlType::VarChar ? codepage::encode(kept, "CP949").size() : kept.size();
        if (size > type->length)
            error = QStringLiteral("rc-truncated\t%1\t%2\t%3")
                        .arg(table, columns[i - 1], text.left(type->length));
    }
    // The row is recorded even when it is refused, so the messages that follow still see its
    // values.
    self->lastRow_.insert(table, row);
    if (!error.isEmpty()) {
        const QByteArray e = error.toUtf8();
        // An error from a function called in a BEFORE trigger aborts the whole statement.
        // sqliteError recognises this tab-separated text by its rc-truncated prefix.
        sqlite3_result_error(context, e.constData(), int(e.size()));
        return;
    }
    sqlite3_result_null(context);
}

bool PlantDatabase::open(const QString& path, QString* error)
{
    const QByteArray file = path.toUtf8();
    // NOMUTEX leaves SQLite with no locking of its own on this handle, so only one thread may use
    // the object at a time.
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        return false;
    }
    // The station's own dialect functions, then a lock wait that watches the client.
    if (!sqlitedialect::registerFunctions(db_)) {
        *error = QStringLiteral("the dialect's functions cannot be registered");
        return false;
    }
    // The busy handler is registered with this object as its user data; BEGIN IMMEDIATE and writes
    // then wait through busy.
    sqlite3_busy_handler(db_, &PlantDatabase::busy, this);
    // rc_trancount and rc_rowcount are what withGlobals puts in place of @@TRANCOUNT and
    // @@ROWCOUNT. They read the live counters each time a statement is stepped.
    sqlite3_create_function_v2(
        db_, "rc_trancount", 0, SQLITE_UTF8, this,
        [](sqlite3_context* c, int, sqlite3_value**) {
            sqlite3_result_int(c, static_cast<PlantDatabase*>(sqlite3_user_data(c))->tranCount_);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db_, "rc_rowcount", 0, SQLITE_UTF8, this,
        [](sqlite3_context* c, int, sqlite3_value**) {
            sqlite3_result_int64(c, static_cast<PlantDatabase*>(sqlite3_user_data(c))->lastCount_);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db_, "OBJECT_ID", 1, SQLITE_UTF8, this,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            const auto* self = static_cast<PlantDatabase*>(sqlite3_user_data(c));
            // An unknown name gives NULL, the same as a missing object.
            const auto it = self->objectIds_.constFind(tableKey(valueText(argv[0])));
            if (it == self->objectIds_.constEnd())
                sqlite3_result_null(c);
            else
                sqlite3_result_int(c, *it);
        },
        nullptr, nullptr, nullptr);
    // The argument count of -1 accepts any number of arguments, since each table's trigger passes
    // its own column count.
    sqlite3_create_function_v2(db_, "rc_row", -1, SQLITE_UTF8, this, &PlantDatabase::noteRow,
                               nullptr, nullptr, nullptr);
    // buildCatalogue must come first: it fills columns_, and watchRows makes one trigger per table
    // listed there.
    return buildCatalogue(error) && watchRows(error);
}

// Registers the SQL types of the sys catalogue's columns. columnsOf looks these up under names
// such as sys.objects, because those columns come from the attached sys database rather than main.
void PlantDatabase::describeCatalogue(PlantTypes& types)
{
    const auto add = [&](const char* table, std::initializer_list<const char*> cols, SqlType type) {
        for (const char* c : cols)
            types.add(QString::fromLatin1(table), QString::fromLatin1(c), type);
    };
    const SqlType id = SqlType::of(SqlType::Int);
    const SqlType name = SqlType::of(SqlType::NVarChar, 128);
    const SqlType flag = SqlType::of(SqlType::Bit);
    for (const char* t : {"sys.objects", "sys.tables"}) {
        add(t, {"object_id", "schema_id"}, id);
        add(t, {"name"}, name);
        add(t, {"type"}, SqlType::of(SqlType::VarChar, 2));
    }
    add("sys.columns", {"object_id", "column_id"}, id);
    add("sys.columns", {"name"}, name);
    add("sys.columns", {"is_nullable"}, flag);
    add("sys.indexes", {"object_id", "index_id", "type"}, id);
    add("sys.indexes", {"name"}, name);
    add("sys.indexes",
        {"is_unique", "is_primary_key", "is_unique_constraint", "has_filter", "is_disabled"}, flag);
    add("sys.index_columns",
        {"object_id", "index_id", "index_column_id", "column_id", "key_ordinal"}, id);
    add("sys.index_columns", {"is_included_column"}, flag);
}

bool PlantDatabase::buildCatalogue(QString* error)
{
    // The catalogue lives in an in-memory database attached as sys, so names such as sys.objects
    // resolve. It reflects the main schema as it stands when this runs.
    static const char* const schema[] = {
        "ATTACH DATABASE ':memory:' AS sys",
        "CREATE TABLE sys.objects (object_id INTEGER, name TEXT, type TEXT, schema_id INTEGER)",
        "CREATE TABLE sys.tables (object_id INTEGER, name TEXT, type TEXT, schema_id INTEGER)",
        "CREATE TABLE sys.columns (object_id INTEGER, name TEXT, column_id INTEGER, "
        "is_nullable INTEGER)",
        "CREATE TABLE sys.indexes (object_id INTEGER, name TEXT, index_id INTEGER, type INTEGER, "
        "is_unique INTEGER, is_primary_key INTEGER, is_unique_constraint INTEGER, "
        "has_filter INTEGER, is_disabled INTEGER)",
        "CREATE TABLE sys.index_columns (object_id INTEGER, index_id INTEGER, "
        "index_column_id INTEGER, column_id INTEGER, key_ordinal INTEGER, "
        "is_included_column INTEGER)",
    };
    for (const char* sql : schema)
        if (!exec(sql)) {
            *error = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }

    // A statement that fails to prepare gives an empty list. A null arg binds nothing, for queries
    // that take no parameter.
    const auto rows = [&](const char* sql, const QString& arg) {
        std::vector<QStringList> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return out;
        const QByteArray a = arg.toUtf8();
        if (!arg.isNull())
            sqlite3_bind_text(stmt, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row.append(columnText(stmt, c));
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    };
    // QString values are bound as text and every other value as a 64-bit integer; prepare and step
    // errors are not checked.
    const auto insert = [&](const char* sql, const QVariantList& values) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        for (int i = 0; i < values.size(); ++i) {
            if (values[i].typeId() == QMetaType::QString) {
                const QByteArray t = values[i].toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, values[i].toLongLong());
            }
        }
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    };

    // Leaves out SQLite's internal tables. The underscore is escaped because it is a LIKE
    // wildcard.
    const auto tables = rows("SELECT name FROM main.sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                             QString());
    int next = 0;
    for (const QStringList& t : tables) {
        const QString table = t[0];
        // Object ids as SQL Server's look: large and unrelated to the name.
        const int objectId = 565577053 + 16000057 * next++;
        objectIds_.insert(tableKey(table), objectId);
        insert("INSERT INTO sys.objects VALUES (?1, ?2, 'U', 1)", {objectId, table});
        insert("INSERT INTO sys.tables VALUES (?1, ?2, 'U', 1)", {objectId, table});
        QStringList names;
        for (const QStringList& c :
             rows("SELECT cid, name, \"notnull\" FROM pragma_table_info(?1)", table)) {
            names.append(c[1]);
            insert("INSERT INTO sys.columns VALUES (?1, ?2, ?3, ?4)",
                   {objectId, c[1], c[0].toInt() + 1, c[2] == u"1" ? 0 : 1});
        }
        columns_.insert(table, names);
        int indexId = 1;
        for (const QStringList& ix : rows("SELECT name, \"unique\", origin, partial FROM "
                                          "pragma_index_list(?1) ORDER BY seq DESC",
                                          table)) {
            QStringList keyColumns;
            const auto info = rows("SELECT seqno, cid, name FROM pragma_index_info(?1)", ix[0]);
            for (const QStringList& k : info)
                keyColumns.append(k[2]);
            const bool unique = ix[1] == u"1";
            const UniqueKey* key = unique ? types_.uniqueKey(table, keyColumns) : nullptr;
            QString name = ix[0];
            bool primary = ix[2] == u"pk";
            bool constraint = ix[2] == u"u";
            if (key) {
                name = key->name;
                primary = key->kind == UniqueKey::PrimaryKey;
                constraint = key->kind == UniqueKey::Constraint;
            } else if (name.startsWith(u"sqlite_autoindex_")) {
                name = primary ? QStringLiteral("PK__%1").arg(table)
                               : QStringLiteral("UQ__%1__%2").arg(table, keyColumns.join(u'_'));
            }
            insert("INSERT INTO sys.indexes VALUES (?1, ?2, ?3, 2, ?4, ?5, ?6, ?7, 0)",
                   {objectId, name, indexId, unique ? 1 : 0, primary ? 1 : 0, constraint ? 1 : 0,
                    ix[3] == u"1" ? 1 : 0});
            int ordinal = 1;
            for (const QStringList& k : info) {
                insert("INSERT INTO sys.index_columns VALUES (?1, ?2, ?3, ?4, ?5, 0)",
                       {objectId, indexId, ordinal, k[1].toInt() + 1, ordinal});
                ++ordinal;
            }
            ++indexId;
        }
    }
    return true;
}

bool PlantDatabase::watchRows(QString* error)
{
    // Every row written passes rc_row: it keeps the row's values for the
    // text of a duplicate key and refuses a text too long for its column.
    for (auto it = columns_.constBegin(); it != columns_.constEnd(); ++it) {
        // The table name becomes a single-quoted literal with its quotes doubled. For table T with
        // columns A and B, the trigger body is SELECT rc_row('T', NEW."A", NEW."B").
        QByteArray args = "'" + it.key().toUtf8().replace('\'', "''") + "'";
        for (const QString& c : it.value())
            args += ", NEW." + quoted(c);
        for (const char* when : {"INSERT", "UPDATE"}) {
            // The triggers run BEFORE each INSERT and UPDATE, so an rc_row error stops the row
            // before it is stored. They are TEMP triggers, so they exist only on this connection.
            const QByteArray sql =
                "CREATE TEMP TRIGGER " +
                quoted(QStringLiteral("rc_row_%1_%2").arg(it.key(), QLatin1String(when))) +
                " BEFORE " + when + " ON main." + quoted(it.key()) + " BEGIN SELECT rc_row(" +
                args + "); END";
            if (!exec(sql.constData())) {
                *error = QString::fromUtf8(sqlite3_errmsg(db_));
                return false;
            }
        }
    }
    return true;
}

void PlantDatabase::message(tds::Tokens& out, int number, int state, int cls,
                            const QString& text) const
{
    out.message(number, state, cls, text, identity_.server);
}

void PlantDatabase::duplicateKeyError(tds::Tokens& out, int number, const QString& statement,
                                      const QString& value) const
{
    // The table is read from the INSERT INTO of the statement; otherwise a fixed table name is
    // used, with ROLL_NUM as its fallback column list.
    static const QRegularExpression into(QStringLiteral("INSERT\\s+INTO\\s+([\\w.\\[\\]]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = into.match(statement);
    const QString table = m.hasMatch() ? tableKey(m.captured(1)) : QStringLiteral("MK_CHK_ROLLNUM");
    QString name;
    // The name is taken from the last column that has a single-column unique key. With none, it
    // becomes UQ__ followed by the table name.
    for (const QString& c : columns_.value(table, {QStringLiteral("ROLL_NUM")}))
        if (const UniqueKey* key = types_.uniqueKey(table, {c}))
            name = key->name;
    if (name.isEmpty())
        name = QStringLiteral("UQ__%1").arg(table);
    // 2601 gives the unique-index wording and any other number gives the UNIQUE KEY wording; both
    // are followed by 3621.
    if (number == 2601)
        message(out, 2601, 1, 14,
                QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique "
                               "index '%2'. The duplicate key value is (%3).")
                    .arg(table, name, value));
    else
        message(out, 2627, 1, 14,
                QStringLiteral("Violation of UNIQUE KEY constraint '%1'. Cannot insert duplicate "
                               "key in object 'dbo.%2'. The duplicate key value is (%3).")
                    .arg(name, table, value));
    message(out, 3621, 0, 0, QStringLiteral("The statement has been terminated."));
}

void PlantDatabase::sqliteError(tds::Tokens& out, int code, const QString& text,
                                bool& statementOnly)
{
    // statementOnly tells the caller the batch may go on after this statement. It stays false for
    // compile-type errors, which end the batch.
    statementOnly = false;
    // bare is the text after the first colon, such as "T.A, T.B" from "UNIQUE constraint failed:
    // T.A, T.B".
    const QString bare = text.section(u':', 1).trimmed();
    // The low byte of the extended code is the primary result code, so every constraint subtype
    // lands here.
    if ((code & 0xff) == SQLITE_CONSTRAINT) {
        statementOnly = true;
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
            // "UNIQUE constraint failed: T.A, T.B"
            QString table;
            QStringList columns;
            // For "T.A, T.B" this gives table T and columns [A, B]. Every part sets the table, so
            // the last part decides it.
            for (const QString& part : bare.split(u',')) {
                table = part.trimmed().section(u'.', 0, 0);
                columns.append(part.trimmed().section(u'.', 1));
            }
            const UniqueKey* key = types_.uniqueKey(table, columns);
            const QStringList names = columns_.value(table);
            const QStringList row = lastRow_.value(table);
            QStringList value;
            for (const QString& c : columns) {
                const qsizetype at = names.indexOf(c);
                // Each value is looked up in the row rc_row noted for this table, which is the row
                // just refused. A column it lacks shows as ?.
                value.append(at >= 0 && at < row.size() ? row[at] : QStringLiteral("?"));
            }
            const bool primary =
                key ? key->kind == UniqueKey::PrimaryKey : code == SQLITE_CONSTRAINT_PRIMARYKEY;
            const QString name = key ? key->name
                                 : primary
                                     ? QStringLiteral("PK__%1").arg(table)
                                     : QStringLiteral("UQ__%1__%2").arg(table, columns.join(u'_'));
            const QString values = value.join(QStringLiteral(", "));
            // Only a key declared as an index gives 2601. Everything else gives 2627, worded
            // PRIMARY KEY or UNIQUE KEY by the declared kind, or by SQLite's code when no key is
            // declared.
            if (key && key->kind == UniqueKey::Index)
                message(out, 2601, 1, 14,
                        QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with "
                                       "unique index '%2'. The duplicate key value is (%3).")
                            .arg(table, name, values));
            else
                message(
                    out, 2627, 1, 14,
                    QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate "
                                   "key in object 'dbo.%3'. The duplicate key value is (%4).")
                        .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                             name, table, values));
        } else if (code == SQLITE_CONSTRAINT_NOTNULL) {
            // From "T.A" in bare, the column is A and the table is T, qualified with the
            // connection's database.
            message(out, 515, 2, 16,
                    QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                   "'%2.dbo.%3'; column does not allow nulls. INSERT fails.")
                        .arg(bare.section(u'.', 1), identity_.database, bare.section(u'.', 0, 0)));
        } else {
            // Other constraint failures give 547 with SQLite's full text.
            message(out, 547, 0, 16,
                    QStringLiteral("The statement conflicted with a constraint (%1).").arg(text));
        }
        message(out, 3621, 0, 0, QStringLiteral("The statement has been terminated."));
        return;
    }
    // This is the error text noteRow produces: the fields after the prefix are table, column and
    // truncated value, split on tabs.
    if (text.startsWith(u"rc-truncated\t")) {
        statementOnly = true;
        const QStringList parts = text.split(u'\t');
        message(out, 2628, 1, 16,
                QStringLiteral("String or binary data would be truncated in table '%1.dbo.%2', "
                               "column '%3'. Truncated value: '%4'.")
                    .arg(identity_.database, parts.value(1), parts.value(2), parts.value(3)));
        message(out, 3621, 0, 0, QStringLiteral("The statement has been terminated."));
        return;
    }
    // A lock that cannot be had fails only this statement, with 1222.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        statementOnly = true;
        message(out, 1222, 56, 16, QStringLiteral("Lock request time out period exceeded."));
        return;
    }
    if (text.startsWith(u"no such table:")) {
        QString name = bare;
        // SQLite reports main-qualified names; the prefix is dropped so the name reads as the
        // client wrote it.
        if (name.startsWith(u"main."))
            name = name.mid(5);
        message(out, 208, 1, 16, QStringLiteral("Invalid object name '%1'.").arg(name));
    } else if (text.startsWith(u"no such column:")) {
        // A dotted name gives the multi-part identifier message, 4104; a plain one gives 207.
        if (bare.contains(u'.'))
            message(
                out, 4104, 1, 16,
                QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(bare));
        else
            message(out, 207, 1, 16, QStringLiteral("Invalid column name '%1'.").arg(bare));
    } else if (text.startsWith(u"no such function:")) {
        message(out, 195, 10, 15,
                QStringLiteral("'%1' is not a recognized built-in function name.").arg(bare));
    } else if (text.contains(u"syntax error") || text.contains(u"incomplete input")) {
        // When SQLite names the token near the error, that token is quoted; otherwise the message
        // says "end of the statement" and carries SQLite's text.
        static const QRegularExpression near(QStringLiteral("near \"(.*)\": syntax error"));
        const auto m = near.match(text);
        message(out, 102, 1, 15,
                m.hasMatch() ? QStringLiteral("Incorrect syntax near '%1'.").arg(m.captured(1))
                             : QStringLiteral("Incorrect syntax near the end of the statement "
                                              "(SQLite: %1).")
                                   .arg(text));
    } else {
        // Any other error is passed on as 50000 with SQLite's own text.
        message(out, 50000, 1, 16, text);
    }
}

QString PlantDatabase::withGlobals(const QString& text) const
{
    // The fast path also checks for quotes, because the N'...' rewrite below needs them even when
    // the text has no @@.
    if (!text.contains(QStringLiteral("@@")) && !text.contains(u'\''))
        return text;
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        // Quoted runs are copied unchanged, so @@ inside a literal or identifier stays as written.
        // A doubled quote, as in 'it''s', simply splits into two adjacent runs, both copied. An
        // unclosed quote copies to the end.
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = text.indexOf(close, i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(text).mid(i, j - i);
            i = j;
            continue;
        }
        // The N is dropped only when it is not the end of a longer word, so N'x' becomes 'x' while
        // IN'x' is left alone.
        if ((c == u'N' || c == u'n') && i + 1 < n && text[i + 1] == u'\'' &&
            (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_'))) {
            ++i; // N'...' is an nvarchar literal; SQLite's texts are Unicode already
            continue;
        }
        if (c == u'@' && i + 1 < n && text[i + 1] == u'@') {
            qsizetype j = i + 2;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_'))
                ++j;
            // Names are compared in upper case. An unknown @@ name is copied as written, and
            // @@ERROR is always 0.
            const QString name = text.mid(i + 2, j - i - 2).toUpper();
            if (name == u"TRANCOUNT")
                out += QStringLiteral("rc_trancount()");
            else if (name == u"ROWCOUNT")
                out += QStringLiteral("rc_rowcount()");
            else if (name == u"SPID")
                out += QString::number(identity_.spid);
            else if (name == u"SERVERNAME")
                out += u'\'' + identity_.server + u'\'';
            else if (name == u"VERSION")
                out += QStringLiteral("'Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (the "
                                      "rollcheck test server over SQLite)'");
            else if (name == u"ERROR")
                out += u'0';
            else
                out += QStringView(text).mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool PlantDatabase::begin(tds::Tokens& out)
{
    // Only the outermost BEGIN opens a SQLite transaction; a nested BEGIN only raises the count.
    // IMMEDIATE takes the write lock at once, so any wait happens here through busy.
    if (tranCount_ == 0) {
        cancelled_ = false;
        if (!exec("BEGIN IMMEDIATE")) {
            bool statementOnly;
            // A cancelled lock wait ends quietly, with no error message.
            if (cancelled_)
                return false;
            sqliteError(out, sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                        statementOnly);
            return false;
        }
        // The high 32 bits hold spid and the low 32 bits the previous low half plus 1. With spid 5
        // and a previous descriptor of 0, this gives 0x0000000500000001.
        descriptor_ = (quint64(identity_.spid) << 32) | quint64(quint32(descriptor_ + 1));
        out.envChange(8, descriptorBytes(descriptor_), QByteArray(1, 0));
    }
    ++tranCount_;
    return true;
}

bool PlantDatabase::commit(tds::Tokens& out)
{
    if (tranCount_ == 0) {
        message(out, 3902, 1, 16,
                QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN "
                               "TRANSACTION."));
        return false;
    }
    // A nested COMMIT only lowers the count; the SQLite commit happens when the count reaches
    // zero.
    if (--tranCount_ > 0)
        return true;
    // tranCount_ is already zero here, so after a failed COMMIT the work is rolled back and the
    // rollback env change is sent instead of the commit one.
    if (!exec("COMMIT")) {
        bool statementOnly;
        sqliteError(out, sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                    statementOnly);
        exec("ROLLBACK");
        out.envChange(10, QByteArray(1, 0), descriptorBytes(descriptor_));
        return false;
    }
    out.envChange(9, QByteArray(1, 0), descriptorBytes(descriptor_));
    return true;
}

bool PlantDatabase::rollback(tds::Tokens& out)
{
    if (tranCount_ == 0) {
        message(out, 3903, 1, 16,
                QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                               "TRANSACTION."));
        return false;
    }
    // ROLLBACK undoes every nesting level at once, not just one.
    abandonTransaction(out);
    return true;
}

void PlantDatabase::abandonTransaction(tds::Tokens& out)
{
    if (tranCount_ == 0)
        return;
    // SQLite can already have ended the transaction after certain errors; the check avoids a
    // ROLLBACK when none is open.
    if (!sqlite3_get_autocommit(db_))
        exec("ROLLBACK");
    // The count is reset and the rollback env change is sent even when SQLite had already ended
    // the transaction.
    tranCount_ = 0;
    out.envChange(10, QByteArray(1, 0), descriptorBytes(descriptor_));
}

bool PlantDatabase::control(const QString& text, qsizetype& pos, tds::Tokens& out, Pending& done,
                            bool& failed)
{
    // Every pattern is anchored at pos, so a match must begin at the current statement.
    const auto at = [&](const QRegularExpression& re) {
        return re.match(text, pos, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
    };
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    // withGlobals has already rewritten @@TRANCOUNT to rc_trancount() by this point, so the
    // pattern accepts both forms.
    static const QRegularExpression ifTrancount(
        QStringLiteral("IF\\s+(?:@@TRANCOUNT|rc_trancount\\(\\))\\s*>\\s*0\\s+"), ci);
    static const QRegularExpression beginTran(QStringLiteral("BEGIN\\s+TRAN(?:SACTION)?\\b"), ci);
    static const QRegularExpression commitTran(
        QStringLiteral("COMMIT(?:[ \\t]+(?:TRAN(?:SACTION)?|WORK))?\\b"), ci);
    static const QRegularExpression rollbackTran(
        QStringLiteral("ROLLBACK(?:[ \\t]+(?:TRAN(?:SACTION)?|WORK))?\\b"), ci);
    static const QRegularExpression set(QStringLiteral("SET\\s+([^;\\r\\n]*)"), ci);
    static const QRegularExpression use(QStringLiteral("USE\\s+\\[?(\\w+)\\]?"), ci);

    bool skip = false;
    if (const auto m = at(ifTrancount); m.hasMatch()) {
        // With no transaction open, a following BEGIN, COMMIT or ROLLBACK is consumed and its DONE
        // is written, but it is not run. For any other statement, only the condition is consumed
        // and the statement after it runs either way.
        skip = tranCount_ == 0;
        pos = m.capturedEnd();
    }
    QRegularExpressionMatch m;
    if ((m = at(beginTran)).hasMatch()) {
        pos = m.capturedEnd();
        if (!skip)
            failed = !begin(out);
        done.set(out, failed ? tds::DoneError : 0, tds::CmdBeginTran, 0);
        return true;
    }
    if ((m = at(commitTran)).hasMatch()) {
        pos = m.capturedEnd();
        if (!skip)
            failed = !commit(out);
        done.set(out, failed ? tds::DoneError : 0, tds::CmdCommit, 0);
        return true;
    }
    if ((m = at(rollbackTran)).hasMatch()) {
        pos = m.capturedEnd();
        if (!skip)
            failed = !rollback(out);
        done.set(out, failed ? tds::DoneError : 0, tds::CmdRollback, 0);
        return true;
    }
    if (skip)
        return true; // an IF before something else: the condition is all that is read
    // The options run to the end of the line or a semicolon and are simplified and upper-cased, so
    // "set  nocount  on" becomes NOCOUNT ON. Only the three options below are tracked; every other
    // SET is accepted silently with a DONE.
    if ((m = at(set)).hasMatch()) {
        pos = m.capturedEnd();
        const QString options = m.captured(1).simplified().toUpper();
        if (options.startsWith(u"IMPLICIT_TRANSACTIONS "))
            implicit_ = options.endsWith(u" ON");
        else if (options.startsWith(u"NOCOUNT "))
            nocount_ = options.endsWith(u" ON");
        else if (options.startsWith(u"XACT_ABORT "))
            xactAbort_ = options.endsWith(u" ON");
        done.set(out, 0, tds::CmdNone, 0);
        return true;
    }
    if ((m = at(use)).hasMatch()) {
        pos = m.capturedEnd();
        // Only the connection's own database is accepted, ignoring case; the env change then
        // reports the same name as both old and new.
        if (m.captured(1).compare(identity_.database, Qt::CaseInsensitive) == 0) {
            out.envChangeText(1, identity_.database, identity_.database);
            done.set(out, 0, tds::CmdNone, 0);
        } else {
            failed = true;
            message(out, 911, 1, 16,
                    QStringLiteral("Database '%1' does not exist. Make sure that the name is "
                                   "entered correctly.")
                        .arg(m.captured(1)));
            done.set(out, tds::DoneError, tds::CmdNone, 0);
        }
        return true;
    }
    return false;
}

// Column names come from guessSelectList when its count matches SQLite's. Types come from the
// column's table of origin when it has one, and from the guess otherwise. A column with no table
// origin and no guess gets an empty name. A type is kept, widened, only when the buffered values
// fit it; otherwise it is derived from the values.
void PlantDatabase::columnsOf(sqlite3_stmt* stmt, std::vector<values::Column>& columns,
                              const std::vector<Cell>& cells) const
{
    const int n = sqlite3_column_count(stmt);
    std::vector<ColumnGuess> guesses =
        guessSelectList(QString::fromUtf8(sqlite3_sql(stmt)), types_);
    if (int(guesses.size()) != n)
        guesses.clear();
    columns.clear();
    for (int c = 0; c < n; ++c) {
        values::Column column;
        const char* database = sqlite3_column_database_name(stmt, c);
        const char* table = sqlite3_column_table_name(stmt, c);
        const char* origin = sqlite3_column_origin_name(stmt, c);
        std::optional<SqlType> type;
        if (table && origin) {
            // Columns from main are looked up by bare table name, others by database.table, such
            // as sys.objects.
            const QString t = qstrcmp(database, "main") == 0
                                  ? QString::fromUtf8(table)
                                  : QString::fromUtf8(database) + u'.' + QString::fromUtf8(table);
            type = types_.column(t, QString::fromUtf8(origin));
        }
        if (!guesses.empty()) {
            column.name = guesses[size_t(c)].name;
            if (!type)
                type = guesses[size_t(c)].type;
        } else {
            column.name = table ? QString::fromUtf8(sqlite3_column_name(stmt, c)) : QString();
        }
        if (type && values::valuesFit(*type, cells, c, n))
            column.type = values::widenedFor(*type, cells, c, n);
        else
            column.type = values::typeOfValues(cells, c, n);
        columns.push_back(column);
    }
}

bool PlantDatabase::runStatement(sqlite3_stmt* stmt, const std::vector<values::Param>& params,
                                 tds::Tokens& out, Pending& done, bool& stop)
{
    stop = false;
    // Parameters by name (@P1) as FreeTDS declares them, or by position.
    const int count = sqlite3_bind_parameter_count(stmt);
    size_t positional = 0;
    for (int p = 1; p <= count; ++p) {
        const char* name = sqlite3_bind_parameter_name(stmt, p);
        const values::Param* param = nullptr;
        if (name && name[0] != '?') {
            const QString wanted = QString::fromUtf8(name);
            for (const values::Param& candidate : params)
                if (candidate.name.compare(wanted, Qt::CaseInsensitive) == 0)
                    param = &candidate;
            if (!param) {
                message(out, 137, 2, 15,
                        QStringLiteral("Must declare the scalar variable \"%1\".").arg(wanted));
                done.set(out, tds::DoneError, tds::CmdNone, 0);
                stop = true;
                return false;
            }
        } else {
            while (positional < params.size() && !params[positional].name.isEmpty())
                ++positional;
            if (positional < params.size())
                param = &params[positional++];
        }
        if (!param)
            continue;
        const Cell& v = param->value;
        switch (v.kind) {
        case Cell::Null:
            sqlite3_bind_null(stmt, p);
            break;
        case Cell::Integer:
            sqlite3_bind_int64(stmt, p, v.integer);
            break;
        case Cell::Real:
            sqlite3_bind_double(stmt, p, v.real);
            break;
        case Cell::Text:
            // SQLITE_STATIC binds the bytes in place, so they must stay unchanged until the
            // statement is finalized; run finalizes it before returning.
            sqlite3_bind_text(stmt, p, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        case Cell::Blob:
            sqlite3_bind_blob(stmt, p, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        }
    }

    const quint16 command = commandOf(sqlite3_sql(stmt));
    // Under IMPLICIT_TRANSACTIONS, the first DML or SELECT outside a transaction opens one. If the
    // open fails, the request ends.
    if (implicit_ && tranCount_ == 0 && startsTransaction(command) && !begin(out)) {
        done.set(out, tds::DoneError, command, 0);
        stop = true;
        return false;
    }
    const int columns = sqlite3_column_count(stmt);
    std::vector<Cell> cells;
    int rc;
    quint64 rows = 0;
    // Every row is buffered before anything is written, because the column types written first
    // depend on all the values. The cells are stored row by row, so cell (r, c) is at r * columns
    // + c.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            Cell cell;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                cell.kind = Cell::Integer;
                cell.integer = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                cell.kind = Cell::Real;
                cell.real = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                cell.kind = Cell::Text;
                cell.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                        sqlite3_column_bytes(stmt, c));
                break;
            case SQLITE_BLOB:
                cell.kind = Cell::Blob;
                cell.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                        sqlite3_column_bytes(stmt, c));
                break;
            default:
                break;
            }
            cells.push_back(std::move(cell));
        }
    }
    if (rc != SQLITE_DONE) {
        // A cancelled lock wait ends the request with no error tokens.
        if (cancelled_) {
            stop = true;
            return false;
        }
        bool statementOnly = false;
        const int code = sqlite3_extended_errcode(db_);
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_));
        // The pending DONE is written with DoneMore before the error so that tokens go out in
        // order. The batch goes on only when sqliteError marks the error as statement-only.
        done.write(out, true);
        sqliteError(out, code, text, statementOnly);
        done.set(out, tds::DoneError, command, 0);
        stop = !statementOnly;
        return false;
    }
    // Under NOCOUNT the DONE omits the DoneCount flag, though the row count is still filled in.
    const quint16 counted = nocount_ ? 0 : tds::DoneCount;
    if (columns > 0) {
        std::vector<values::Column> described;
        columnsOf(stmt, described, cells);
        done.write(out, true);
        values::writeColumns(out, described);
        values::writeRows(out, described, cells);
        // For a result set, @@ROWCOUNT becomes the number of rows returned; for DML it becomes the
        // number of rows changed; other statements leave it as it was.
        lastCount_ = qint64(rows);
        done.set(out, counted, tds::CmdSelect, rows);
    } else if (command == tds::CmdInsert || command == tds::CmdUpdate ||
               command == tds::CmdDelete) {
        lastCount_ = sqlite3_changes(db_);
        done.set(out, counted, command, quint64(lastCount_));
    } else {
        done.set(out, 0, command, 0);
    }
    return true;
}

// Prepares the batch's statements without running them, stopping at the first one that returns
// rows, and writes that one's column metadata with a DONEINPROC. Statements with no result columns
// are finalized and passed over.
bool PlantDatabase::describe(const QString& tsql, tds::Tokens& out)
{
    const QString text = withGlobals(sqlitedialect::toSqlite(tsql));
    const QByteArray utf8 = text.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    while (next < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, next, int(end - next), &stmt, &tail);
        if (rc != SQLITE_OK) {
            // sqlite3_error_offset gives the byte offset of the error. When a statement word
            // stands there, only the text before it is prepared, as run does.
            const int offset = sqlite3_error_offset(db_);
            if (offset > 0 && offset < end - next && beginsStatement(next + offset))
                rc = sqlite3_prepare_v2(db_, next, offset, &stmt, &tail);
        }
        if (rc != SQLITE_OK) {
            // A T-SQL word of this server's own (BEGIN TRAN, SET...) is no
            // query: nothing to describe.
            const QString rest = QString::fromUtf8(next, end - next);
            // skipBlanks counts in UTF-16 units, so the skipped prefix is re-encoded to find its
            // length in UTF-8 bytes within next.
            const qsizetype blanks = QStringView(rest).left(skipBlanks(rest, 0)).toUtf8().size();
            // A statement this server handles itself, such as BEGIN TRAN or SET, ends the
            // description with nothing more written and counts as success.
            if (beginsStatement(next + blanks))
                return true;
            bool statementOnly;
            sqliteError(out, sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                        statementOnly);
            out.done(tds::DoneInProc, tds::DoneError | tds::DoneMore, tds::CmdNone, 0);
            return false;
        }
        next = tail;
        if (!stmt)
            continue;
        const bool rows = sqlite3_column_count(stmt) > 0;
        if (rows) {
            std::vector<values::Column> columns;
            columnsOf(stmt, columns, {});
            values::writeColumns(out, columns);
            out.done(tds::DoneInProc, tds::DoneMore, tds::CmdSelect, 0);
        }
        sqlite3_finalize(stmt);
        if (rows)
            return true;
    }
    return true;
}

bool PlantDatabase::run(const QString& tsql, const std::vector<values::Param>& params,
                        tds::Tokens& out, bool inProcedure)
{
    cancelled_ = false;
    // A procedure call's SET NOCOUNT and XACT_ABORT last for the call; a
    // batch's for the connection.
    const bool nocountBefore = nocount_;
    const bool xactAbortBefore = xactAbort_;
    static const QRegularExpression nocount(QStringLiteral("^\\s*SET\\s+NOCOUNT\\s+(ON|OFF)\\b"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    for (auto it = nocount.globalMatch(tsql); it.hasNext();)
        nocount_ = it.next().captured(1).compare(u"ON", Qt::CaseInsensitive) == 0;

    const QString text = withGlobals(sqlitedialect::toSqlite(tsql));
    Pending done;
    done.inProcedure = inProcedure;
    bool ok = true;
    // A statement failed: under XACT_ABORT the request ends there and its
    // transaction is rolled back, as SQL Server does for a run-time error.
    const auto failedStatement = [&] {
        ok = false;
        if (!xactAbort_)
            return false;
        abandonTransaction(out);
        return true;
    };
    // A non-empty stopAfter_ ends the batch after the first statement whose text contains it,
    // ignoring case.
    const auto stopsHere = [&](const QString& statement) {
        return !stopAfter_.isEmpty() && statement.contains(stopAfter_, Qt::CaseInsensitive);
    };
    qsizetype pos = 0;
    for (;;) {
        pos = skipBlanks(text, pos);
        if (pos >= text.size())
            break;
        bool failed = false;
        const qsizetype start = pos;
        // Transaction, SET and USE words are tried before SQLite, because SQLite cannot run them
        // in their T-SQL form.
        if (control(text, pos, out, done, failed)) {
            if (failed && failedStatement())
                break;
            if (stopsHere(text.mid(start, pos - start)))
                break;
            continue;
        }
        // Each statement is prepared from the UTF-8 encoding of the whole rest of the text; the
        // tail shows where it ended.
        const QByteArray rest = QStringView(text).mid(pos).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, rest.constData(), int(rest.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            // T-SQL needs no semicolon between statements, SQLite does: a
            // syntax error at a word that begins a statement ends this one there.
            const int offset = sqlite3_error_offset(db_);
            if (offset > 0 && offset < rest.size() && beginsStatement(rest.constData() + offset))
                rc = sqlite3_prepare_v2(db_, rest.constData(), offset, &stmt, &tail);
        }
        if (rc != SQLITE_OK) {
            // A statement that does not compile ends the batch, as in SQL Server.
            bool statementOnly;
            done.write(out, true);
            sqliteError(out, sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)),
                        statementOnly);
            done.set(out, tds::DoneError, tds::CmdNone, 0);
            ok = false;
            break;
        }
        // The consumed bytes are decoded back to find their length in QString units. For example,
        // 'é' is 2 bytes in UTF-8 but 1 unit in a QString.
        pos += QString::fromUtf8(rest.constData(), tail - rest.constData()).size();
        // A null statement means the prepared text held only blanks or comments.
        if (!stmt)
            continue;
        bool stop = false;
        if (!runStatement(stmt, params, out, done, stop) && failedStatement())
            stop = true;
        const bool last = stopsHere(QString::fromUtf8(sqlite3_sql(stmt)));
        sqlite3_finalize(stmt);
        if (stop || cancelled_ || last)
            break;
    }
    // A procedure call gets back the connection's NOCOUNT and XACT_ABORT, and its last DONE
    // carries DoneMore because the caller writes more after it.
    if (inProcedure) {
        nocount_ = nocountBefore;
        xactAbort_ = xactAbortBefore;
        done.write(out, true);
    } else if (done.has) {
        // A batch's last DONE carries no DoneMore. If nothing was pending, an empty DONE is
        // written so the reply still ends with one.
        done.write(out, false);
    } else {
        out.done(tds::Done, 0, tds::CmdNone, 0);
    }
    return ok;
}
