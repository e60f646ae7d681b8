// The station's work per scan, per clock tick and per roster load, timed on
// the real form (offscreen) against the same statements run straight through
// the SQLite C API in this process: the engine's own floor. Every pair runs
// interleaved in one process so a noisy machine affects both sides alike.
//
//   ROLLCHECK_BENCH_PLANTS=DIR rollcheck-bench [benchmark flags]
//
// DIR holds p10k/plant.db, p100k/plant.db and p1m/plant.db made by
// rollcheck-demo-db with 10 thousand, 100 thousand and 1 million rolls; each
// check table is grown here to the same size. The ODBC cases run the plant's
// own path (the station's ODBC engine, unixODBC, an ODBC driver) with the SQLite3 ODBC driver and
// the dialect extension in place of FreeTDS and SQL Server, on p1m/plant.db;
// their station keeps its configuration and lock in p1m/odbc. The SQL Server
// cases (tds) run the whole road, FreeTDS included, to the tests' TDS server
// (rollcheck-tds-server, started and stopped here) serving p1m/plant.db, also
// with every reply delayed by 1, 10 and 50 ms; their station keeps its folder
// in p1m/tds. Before the timed cases a recording server counts the requests a
// scan, a clock tick and a read of the station's clock reader send (the
// benchmarks' context, tds_requests_*); ROLLCHECK_BENCH_KEEP_RECORD=FILE keeps
// a copy of that record.
#include "app/StationProgram.h"
#include "bench/BenchPlant.h"
#include "db/DbSession.h"
#include "db/EmbeddedConnection.h"
#include "db/FreeTdsConfHeld.h"
#include "db/OdbcConnection.h"
#include "db/ServerClockReader.h"
#include "db/SqliteDialect.h"
#include "db/Statement.h"
#include "faces/StationFaces.h"
#include "rules/RollStatements.h"
#include "rules/RosterText.h"
#include "station/RollChecking.h"
#include "station/ScanFeedback.h"
#include "station/StationClock.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "tests/support/TdsServer.h"
#include "ui/StationForm.h"
#include "ui/StationWidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyleHints>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <valgrind/callgrind.h>
#include <vector>

namespace
{

const QString kTruck = QStringLiteral("B7");
const QString kBaseRoll = QStringLiteral("2403010000001");
const QString kMergeRoll = QStringLiteral("2403010000002"); // same kind and lot: accepted
const QString kOtherLot = QStringLiteral("2403010000003");  // refused by the lot test
const QString kRosterTeam = QStringLiteral("2099");         // 41 active workers
// The ODBC station's load: its own truck, and a base roll of the merge roll's
// kind and lot that the station on the same file has not recorded.
const QString kOdbcTruck = QStringLiteral("B8");
const QString kOdbcBaseRoll = QStringLiteral("2403010000004");
// The SQL Server station's: the demo plant's roll of the base roll's kind and
// lot recorded the day before, its check row taken out first.
const QString kTdsTruck = QStringLiteral("B6");
const QString kTdsBaseRoll = QStringLiteral("2403010000021");

// GETDATE() for the floor's own connection, in plain C: the engine's cost of
// the function without anything of the station's.
void floorGetDate(sqlite3_context* context, int, sqlite3_value**)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t len = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    sqlite3_result_text(context, text, int(len), SQLITE_TRANSIENT);
}

// One statement as the engine runs it best: its shape prepared once on the
// floor's connection, its values bound for every run, reset after it.
class Prepared
{
public:
    Prepared(sqlite3* db, const Statement& statement)
    {
        const QByteArray sql =
            sqlitedialect::toSqlite(statement.shape().fixedTexts().join(u'?')).toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
            std::exit(3);
        }
        for (const QString& value : statement.values())
            values_.push_back(value.toUtf8());
    }
    ~Prepared() { sqlite3_finalize(stmt_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Runs it and reads every column of every row as text (what a screen
    // would show); returns the rows.
    const std::vector<QStringList>& run()
    {
        for (size_t i = 0; i < values_.size(); ++i)
            sqlite3_bind_text(stmt_, int(i) + 1, values_[i].constData(), int(values_[i].size()),
                              SQLITE_STATIC);
        rows_.clear();
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0, n = sqlite3_column_count(stmt_); c < n; ++c)
                row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                    sqlite3_column_bytes(stmt_, c));
            rows_.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt_)));
            std::exit(3);
        }
        sqlite3_reset(stmt_);
        return rows_;
    }

    // Runs it and hands each row to `read` as the engine holds it, so a
    // caller converts only the columns it shows. Returns the rows stepped.
    template <typename Read> int forEachRow(const Read& read)
    {
        for (size_t i = 0; i < values_.size(); ++i)
            sqlite3_bind_text(stmt_, int(i) + 1, values_[i].constData(), int(values_[i].size()),
                              SQLITE_STATIC);
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW)
            read(stmt_, rows++);
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt_)));
            std::exit(3);
        }
        sqlite3_reset(stmt_);
        return rows;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> values_;
    std::vector<QStringList> rows_;
};

[[noreturn]] void odbcFail(const char* what, SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    std::fprintf(stderr, "bench: %s: %s %s\n", what, state, text);
    std::exit(3);
}

// An action statement run once on an ODBC connection (the untimed removals).
void odbcExecDirect(SQLHDBC dbc, const std::string& sql)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        odbcFail("SQLAllocHandle", SQL_HANDLE_DBC, dbc);
    const SQLRETURN rc =
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        odbcFail(sql.c_str(), SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// The floor's own ODBC connection: an environment of ODBC 3 and one
// connection made with the station's connection string.
class FloorConnection
{
public:
    explicit FloorConnection(const QString& connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)))
            odbcFail("SQLAllocHandle", SQL_HANDLE_ENV, env_);
        QByteArray text = connectionString.toUtf8();
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                            SQLSMALLINT(text.size()), out, sizeof out, &outLength,
                                            SQL_DRIVER_NOPROMPT)))
            odbcFail(text.constData(), SQL_HANDLE_DBC, dbc_);
    }
    ~FloorConnection()
    {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    FloorConnection(const FloorConnection&) = delete;
    FloorConnection& operator=(const FloorConnection&) = delete;

    SQLHDBC handle() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// One statement as the ODBC C API runs it best: its shape prepared once with
// SQLPrepare (for SQLite the same text as the SQLite floor's, for SQL Server
// the station's T-SQL as it is), its values bound once with SQLBindParameter
// (an ODBC binding names the buffers, which stay put: every SQLExecute reads
// them again), run with SQLExecute, every column of every row read as text
// with SQLGetData, and its cursor closed.
class OdbcPrepared
{
public:
    enum class Dialect { Sqlite, TSql };

    OdbcPrepared(SQLHDBC dbc, const Statement& statement, Dialect dialect = Dialect::Sqlite)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_)))
            odbcFail("SQLAllocHandle", SQL_HANDLE_DBC, dbc);
        const QString text = statement.shape().fixedTexts().join(u'?');
        QByteArray sql =
            (dialect == Dialect::Sqlite ? sqlitedialect::toSqlite(text) : text).toUtf8();
        if (!SQL_SUCCEEDED(
                SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(sql.data()), SQLINTEGER(sql.size()))))
            odbcFail(sql.constData(), SQL_HANDLE_STMT, stmt_);
        for (const QString& value : statement.values())
            values_.push_back(value.toUtf8());
        lengths_.resize(values_.size());
        for (size_t i = 0; i < values_.size(); ++i) {
            lengths_[i] = SQLLEN(values_[i].size());
            if (!SQL_SUCCEEDED(SQLBindParameter(stmt_, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                                                SQL_C_CHAR, SQL_VARCHAR,
                                                SQLULEN(std::max<qsizetype>(values_[i].size(), 1)),
                                                0, values_[i].data(), lengths_[i], &lengths_[i])))
                odbcFail("SQLBindParameter", SQL_HANDLE_STMT, stmt_);
        }
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &columns)))
            odbcFail("SQLNumResultCols", SQL_HANDLE_STMT, stmt_);
        columns_ = columns;
    }
    ~OdbcPrepared() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
    OdbcPrepared(const OdbcPrepared&) = delete;
    OdbcPrepared& operator=(const OdbcPrepared&) = delete;

    // Runs it and reads every result, each its rows with every column as
    // text: a text of several statements answers with one result each.
    std::vector<std::vector<QStringList>> runAll()
    {
        SQLRETURN rc = SQLExecute(stmt_);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            odbcFail("SQLExecute", SQL_HANDLE_STMT, stmt_);
        std::vector<std::vector<QStringList>> results;
        for (;;) {
            SQLSMALLINT columns = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &columns)))
                odbcFail("SQLNumResultCols", SQL_HANDLE_STMT, stmt_);
            if (columns > 0) {
                std::vector<QStringList>& rows = results.emplace_back();
                while (SQL_SUCCEEDED(rc = SQLFetch(stmt_))) {
                    QStringList row;
                    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c)
                        row << text(c);
                    rows.push_back(std::move(row));
                }
                if (rc != SQL_NO_DATA)
                    odbcFail("SQLFetch", SQL_HANDLE_STMT, stmt_);
            }
            rc = SQLMoreResults(stmt_);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                odbcFail("SQLMoreResults", SQL_HANDLE_STMT, stmt_);
        }
        SQLFreeStmt(stmt_, SQL_CLOSE);
        return results;
    }

    // Runs it and reads every column of every row as text; returns the rows.
    const std::vector<QStringList>& run()
    {
        SQLRETURN rc = SQLExecute(stmt_);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) // no data: an action that changed no row
            odbcFail("SQLExecute", SQL_HANDLE_STMT, stmt_);
        rows_.clear();
        if (columns_ > 0) {
            while (SQL_SUCCEEDED(rc = SQLFetch(stmt_))) {
                QStringList row;
                for (SQLUSMALLINT c = 1; c <= columns_; ++c)
                    row << text(c);
                rows_.push_back(std::move(row));
            }
            if (rc != SQL_NO_DATA)
                odbcFail("SQLFetch", SQL_HANDLE_STMT, stmt_);
            // Only a statement with a result has a cursor to close.
            SQLFreeStmt(stmt_, SQL_CLOSE);
        }
        return rows_;
    }

private:
    QString text(SQLUSMALLINT column)
    {
        SQLLEN length = 0;
        const SQLRETURN rc =
            SQLGetData(stmt_, column, SQL_C_CHAR, buffer_, sizeof buffer_, &length);
        // The plant's columns are short; one that fills the buffer is an error here.
        if (!SQL_SUCCEEDED(rc) || length == SQL_NO_TOTAL || length >= SQLLEN(sizeof buffer_))
            odbcFail("SQLGetData", SQL_HANDLE_STMT, stmt_);
        return length == SQL_NULL_DATA ? QString() : QString::fromUtf8(buffer_, length);
    }

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    SQLSMALLINT columns_ = 0;
    std::vector<QByteArray> values_;
    std::vector<SQLLEN> lengths_;
    std::vector<QStringList> rows_;
    char buffer_[1024];
};

// The connections the station's session holds: its embedded engine's SQLite
// handle, its ODBC engine's connection handle.
sqlite3* stationSqliteHandle(const StationProgram& station)
{
    const DbSession* session = station.session();
    if (!session || !session->Connection().embedded) {
        std::fprintf(stderr, "bench: the station's connection was not found\n");
        std::exit(3);
    }
    return session->Connection().embedded->handle();
}

SQLHDBC stationOdbcHandle(const StationProgram& station)
{
    const DbSession* session = station.session();
    if (!session || !session->Connection().odbc) {
        std::fprintf(stderr, "bench: the station's ODBC connection was not found\n");
        std::exit(3);
    }
    return session->Connection().odbc->handle();
}

// The clock's reader of a station on a server reached through ODBC: it reads
// the server's clock on a thread and a connection of its own, and the tick
// takes its answers (db/ServerClockReader.h).
ServerClockReader& stationClockReader(const StationProgram& station)
{
    ServerClockReader* reader = station.clockReader();
    if (!reader) {
        std::fprintf(stderr,
                     "bench: the station reads no server's clock off its screen's thread\n");
        std::exit(3);
    }
    return *reader;
}

// Before the first answer of its reader a tick does nothing: one answer is
// read and handed to the screen's thread before any case runs, so every tick
// measured works with the server's time. The reader then reads on, as at the
// plant.
void takeFirstClockAnswer(StationProgram& station)
{
    ServerClockReader& reader = stationClockReader(station);
    reader.stop();
    if (!reader.readOnce()) {
        std::fprintf(stderr,
                     "bench: the station's clock reader could not read the server's clock\n");
        std::exit(3);
    }
    QApplication::processEvents(); // the answer taken on the screen's thread
    // The idle return the first tick after the window's activation makes
    // needs the server's time: the tick has it.
    station.context().state.activated();
    station.clock().Timer1_Timer();
    if (station.context().state.IdleTime() != 0) {
        std::fprintf(stderr, "bench: the station's tick did not take its clock reader's answer\n");
        std::exit(3);
    }
    reader.start(std::chrono::milliseconds(station.form().Timer1()->interval()));
}

// The bare display of a scan's answer: plain labels where the station shows
// the merge roll's values, the last roll and the count, with the station's
// faces, in a plain window of the station's size.
class BareScanDisplay
{
public:
    explicit BareScanDisplay(const StationForm& form)
    {
        window_.setGeometry(form.geometry());
        const auto copy = [&](const QLabel* shown) {
            auto* label = new QLabel(&window_);
            label->setGeometry(QRect(shown->mapTo(&form, QPoint(0, 0)), shown->size()));
            label->setFont(shown->font());
            label->setAlignment(shown->alignment());
            label->setTextFormat(Qt::PlainText); // as the station's: no rich-text guess
            labels_.push_back(label);
        };
        for (int k = 8; k <= 15; ++k)
            copy(form.LBLMRG(k));
        copy(form.Rev_barcode());
        copy(form.LBLROLL1());
        const QLineEdit* shownField = form.TXTMEG_BARCODE(1);
        // The station's own sunken box, drawn by hand: Qt's framed line edit
        // costs far more to paint, the selected roll above all, and a floor
        // drawing more than the station would only flatter it.
        field_ = new StationTextBox(&window_);
        field_->setGeometry(QRect(shownField->mapTo(&form, QPoint(0, 0)), shownField->size()));
        field_->setFont(shownField->font());
        window_.show();
        field_->setFocus();
        QApplication::processEvents();
    }
    // An accepted roll: the detail row's shown columns, the roll and the
    // count, the merge field emptied; painted once.
    void accepted(const QStringList& detail, const QString& roll, const QString& count)
    {
        setDetail(detail);
        labels_[8]->setText(roll);
        labels_[9]->setText(count);
        field_->clear();
        QApplication::processEvents();
    }
    // The roll as the scanner leaves it in the field before Enter (untimed,
    // as the station's field gets it), so that emptying the field repaints
    // it as the station's does.
    void typed(const QString& roll) { field_->setText(roll); }
    // A refused roll: its values, and the roll left selected in the field.
    void refused(const QStringList& detail, const QString& roll)
    {
        setDetail(detail);
        field_->setText(roll);
        field_->selectAll();
        QApplication::processEvents();
    }

private:
    void setDetail(const QStringList& detail)
    {
        for (int k = 0; k < 8 && k < detail.size(); ++k)
            labels_[size_t(k)]->setText(detail[k]);
    }

    QWidget window_;
    std::vector<QLabel*> labels_;
    QLineEdit* field_ = nullptr;
};

// The bare display of a roster: a plain table of the grid's size, five rows
// of worker texts, painted once.
class BareRosterDisplay
{
public:
    explicit BareRosterDisplay(const StationForm& form)
    {
        window_.setGeometry(form.geometry());
        table_ = new QTableWidget(5, 16, &window_);
        const RosterGrid* grid = form.SS2();
        table_->setGeometry(QRect(grid->mapTo(&form, QPoint(0, 0)), grid->size()));
        table_->setFont(grid->font());
        for (int c = 0; c < 16; ++c)
            table_->setColumnHidden(c, c % 2 == 0 || c > 8); // codes hidden, page 1 shown
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 16; ++c)
                table_->setItem(r, c, new QTableWidgetItem);
        window_.show();
        QApplication::processEvents();
    }
    // The roster read straight off the engine's rows: of the first 40 only
    // the two columns shown (code, name) become text, as the station's own
    // recordset converts a field only when it is read. Returns the rows read.
    int show(Prepared& roster)
    {
        const auto text = [](sqlite3_stmt* stmt, int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                sqlite3_column_bytes(stmt, column));
        };
        const int rows = roster.forEachRow([&](sqlite3_stmt* stmt, int i) {
            if (i >= 40)
                return;
            const QString code = text(stmt, 1);
            table_->item(i % 5, 2 * (i / 5))->setText(code);
            table_->item(i % 5, 2 * (i / 5) + 1)->setText(workerDisplayText(text(stmt, 2), code));
        });
        QApplication::processEvents();
        return rows;
    }

private:
    QWidget window_;
    QTableWidget* table_ = nullptr;
};

// The floor's statements of a scan, prepared once by `prepare` on the
// floor's own connection: an accepted merge roll's and a refused one's. The
// write transaction's own two statements are the plant's to make.
template <typename P, typename Prepare>
void prepareScanStatements(P& plant, const Prepare& prepare, const StationForm& form,
                           const QString& truck)
{
    const QString date = form.LBLDATE()->text();
    const QString worker = form.LBLWORK_CODE()->text();
    using namespace RollStatements;
    plant.q1 = prepare(rollExistenceQuery(kMergeRoll));
    plant.q2 = prepare(rollDetailQuery(kMergeRoll));
    plant.d1 = prepare(checkDuplicateQuery(kMergeRoll));
    plant.i1 = prepare(checkInsertStatement(kMergeRoll, date, truck, worker));
    plant.c1 = prepare(checkCountQuery(date, truck, worker));
    plant.q1Refused = prepare(rollExistenceQuery(kOtherLot));
    plant.q2Refused = prepare(rollDetailQuery(kOtherLot));
}

// The floor of an accepted scan: the same statements, the same answer shown.
template <typename P> void runAcceptedFloor(P& plant)
{
    plant.q1->run();
    const QStringList detail = plant.q2->run().front();
    plant.begin->run();
    plant.d1->run();
    plant.i1->run();
    plant.commit->run();
    const QString count = plant.c1->run().front().front();
    plant.scanDisplay->accepted(detail, kMergeRoll, count);
}

// The floor of a refused scan: the two reads, the roll's values shown.
template <typename P> void runRefusedFloor(P& plant)
{
    plant.q1Refused->run();
    plant.scanDisplay->refused(plant.q2Refused->run().front(), kOtherLot);
}

// One station on one plant file, with its own direct connection.
struct Plant {
    QString folder;
    std::unique_ptr<CountingMessageBox> messages;
    std::unique_ptr<StationProgram> station;
    std::unique_ptr<RawPlant> raw;
    std::string forgetMerge;
    sqlite3* stationHandle = nullptr;
    // The statements of an accepted and of a refused merge roll, the clock's
    // and the roster's, as the floor's connection runs them.
    std::unique_ptr<Prepared> q1, q2, d1, i1, c1, q1Refused, q2Refused, begin, commit, tick, roster;
    std::unique_ptr<BareScanDisplay> scanDisplay;
    std::unique_ptr<BareRosterDisplay> rosterDisplay;

    explicit Plant(const QString& dir) : folder(dir)
    {
        const QString file = QDir(folder).filePath(QStringLiteral("plant.db"));
        writeStationConfig(folder, QStringLiteral("plant.db"));
        useFolder(folder);
        messages = std::make_unique<CountingMessageBox>();
        station = std::make_unique<StationProgram>(*messages);
        station->Form_Load();
        if (station->endStatus()) {
            std::fprintf(stderr, "bench: the station did not start on %s (%d)\n", qPrintable(file),
                         *station->endStatus());
            std::exit(3);
        }
        station->showStation();
        // Ticks are timed on their own; none may fall inside a timed scan.
        station->form().Timer1()->stop();
        QApplication::processEvents();

        raw = std::make_unique<RawPlant>(file);
        sqlite3_create_function_v2(raw->handle(), "GETDATE", 0, SQLITE_UTF8, nullptr, floorGetDate,
                                   nullptr, nullptr, nullptr);
        forgetMerge = "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM IN ('" + kMergeRoll.toStdString() +
                      "', '" + kBaseRoll.toStdString() + "')";
        raw->exec(forgetMerge);
        openLoad(*station, kTruck, kBaseRoll);
        if (messages->shown != 0) {
            std::fprintf(stderr, "bench: the base roll was refused: %s\n",
                         qPrintable(messages->last.text));
            std::exit(3);
        }
        forgetMerge =
            "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + kMergeRoll.toStdString() + "'";
        // The accepted roll is taken out again through the station's own
        // connection: a write through another connection would empty the
        // station's page cache before every scan, which the floor's
        // connection, writing itself, never suffers.
        stationHandle = stationSqliteHandle(*station);

        StationForm& form = station->form();
        sqlite3* db = raw->handle();
        const auto prepare = [db](const Statement& statement) {
            return std::make_unique<Prepared>(db, statement);
        };
        prepareScanStatements(*this, prepare, form, kTruck);
        begin = prepare(Statement(QStringLiteral("BEGIN IMMEDIATE")));
        commit = prepare(Statement(QStringLiteral("COMMIT")));
        tick = prepare(Statement(QStringLiteral(" SELECT GETDATE() ")));
        roster = prepare(rosterStatement(kRosterTeam));
        scanDisplay = std::make_unique<BareScanDisplay>(form);
        rosterDisplay = std::make_unique<BareRosterDisplay>(form);
    }

    void acceptedFloor() { runAcceptedFloor(*this); }
    void refusedFloor() { runRefusedFloor(*this); }

    void forgetThroughStation() const
    {
        if (sqlite3_exec(stationHandle, forgetMerge.c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(stationHandle));
            std::exit(3);
        }
    }
    void forgetThroughFloor() const { raw->exec(forgetMerge); }

    QLineEdit* mergeField() const { return station->form().TXTMEG_BARCODE(1); }
};

// The plant's own database path, ODBC through the station's ODBC engine and unixODBC, with the
// SQLite3 ODBC driver and the dialect extension standing in for FreeTDS and
// SQL Server: a station whose session connects through it to a plant file,
// and the floor's own ODBC connection to the same file through the same
// driver. The station keeps its configuration and lock in a folder of its own
// (<plant>/odbc) and loads its own truck, so it can run beside the embedded
// station on the same file.
struct OdbcPlant {
    QString folder;
    QString connection; // the ODBC connection string of both sides
    std::unique_ptr<CountingMessageBox> messages;
    std::unique_ptr<StationProgram> station;
    SQLHDBC stationHandle = SQL_NULL_HDBC; // the connection the station's session holds
    std::string forgetMerge;
    std::unique_ptr<FloorConnection> floor;
    // The statements of an accepted and of a refused merge roll as the
    // floor's connection runs them, and the floor's own removal of the row.
    std::unique_ptr<OdbcPrepared> q1, q2, d1, i1, c1, q1Refused, q2Refused, begin, commit, forget;
    std::unique_ptr<BareScanDisplay> scanDisplay;

    OdbcPlant(const QString& plantFolder, const QByteArray& drivers)
        : folder(QDir(plantFolder).filePath(QStringLiteral("odbc")))
    {
        const QString file = QDir(plantFolder).absoluteFilePath(QStringLiteral("plant.db"));
        connection = QStringLiteral("DRIVER={SQLite3};Database=%1;LoadExt=%2;")
                         .arg(file, QStringLiteral(ROLLCHECK_SQLITE_DIALECT_EXT));
        QDir().mkpath(folder);
        // The configuration file is read for everything but the session.
        writeStationConfig(folder, QStringLiteral("../plant.db"));
        writeOdbcDrivers(folder, drivers);
        useFolder(folder);
        messages = std::make_unique<CountingMessageBox>();
        station = std::make_unique<StationProgram>(*messages);
        station->setOdbcConnectionForBench(connection);
        station->Form_Load();
        if (station->endStatus()) {
            std::fprintf(stderr, "bench: the station did not start through ODBC on %s (%d)\n",
                         qPrintable(file), *station->endStatus());
            std::exit(3);
        }
        station->showStation();
        station->form().Timer1()->stop();
        QApplication::processEvents();
        takeFirstClockAnswer(*station);

        // The accepted roll is taken out again through the station's own
        // connection (see Plant).
        stationHandle = stationOdbcHandle(*station);
        odbcExecDirect(stationHandle, "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM IN ('" +
                                          kMergeRoll.toStdString() + "', '" +
                                          kOdbcBaseRoll.toStdString() + "')");
        openLoad(*station, kOdbcTruck, kOdbcBaseRoll);
        if (messages->shown != 0) {
            std::fprintf(stderr, "bench: the ODBC station refused its base roll: %s\n",
                         qPrintable(messages->last.text));
            std::exit(3);
        }
        forgetMerge =
            "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + kMergeRoll.toStdString() + "'";

        floor = std::make_unique<FloorConnection>(connection);
        StationForm& form = station->form();
        const SQLHDBC dbc = floor->handle();
        const auto prepare = [dbc](const Statement& statement) {
            return std::make_unique<OdbcPrepared>(dbc, statement);
        };
        // The write transaction as the SQLite floor's: BEGIN IMMEDIATE and
        // COMMIT prepared once and run in the driver's autocommit mode. The
        // ODBC way (SQL_ATTR_AUTOCOMMIT off, SQLEndTran, autocommit on again)
        // is no less work: the driver runs "BEGIN TRANSACTION" and "COMMIT
        // TRANSACTION" through sqlite3_exec, parsed at every scan just as it
        // parses these two again at every SQLExecute (it keeps the prepared
        // engine statement of a SELECT only), and callgrind counts it some
        // 0.4 % dearer per scan. And its BEGIN is deferred: the duplicate
        // test would run before the write lock is taken, not inside the
        // write transaction.
        prepareScanStatements(*this, prepare, form, kOdbcTruck);
        begin = prepare(Statement(QStringLiteral("BEGIN IMMEDIATE")));
        commit = prepare(Statement(QStringLiteral("COMMIT")));
        forget = prepare(Statement(QString::fromStdString(forgetMerge)));
        scanDisplay = std::make_unique<BareScanDisplay>(form);
    }

    void acceptedFloor() { runAcceptedFloor(*this); }
    void refusedFloor() { runRefusedFloor(*this); }

    void forgetThroughStation() const { odbcExecDirect(stationHandle, forgetMerge); }
    void forgetThroughFloor() const { forget->run(); }

    QLineEdit* mergeField() const { return station->form().TXTMEG_BARCODE(1); }
};

// The plant's own road to SQL Server: a station configured as at the plant,
// with the server's address, login and database in its configuration file,
// reaching the tests' TDS server (rollcheck-tds-server, started here on the
// plant file and stopped with this object) through the station's ODBC engine, unixODBC and the
// FreeTDS ODBC driver; and the floor's own connection through the same driver
// to the same server. Each side is one client of the server (one thread and
// one SQLite connection there). The station keeps its configuration and lock
// in <plant>/<name> and loads its own truck and base roll.
struct TdsPlant {
    QString folder;
    std::unique_ptr<TdsServer> server; // first made, last gone
    QString connection;                // the FreeTDS connection string of both sides
    std::unique_ptr<CountingMessageBox> messages;
    std::unique_ptr<StationProgram> station;
    SQLHDBC stationHandle = SQL_NULL_HDBC;
    std::string forgetMerge;
    std::unique_ptr<FloorConnection> floor;
    // The floor's statements, prepared: the scan's requests as the station
    // sends them to SQL Server (the look-up with the duplicate test, the
    // write with the load's count), the clock's, the removal of the row.
    std::unique_ptr<OdbcPrepared> lookUp, write, lookUpRefused, tick, forget;
    std::unique_ptr<BareScanDisplay> scanDisplay;

    // The FreeTDS settings file the floor's connections read: the section
    // the station writes for its own, with the same choices.
    QString floorConf;
    ServerSecurity security;

    // record: the server writes every request to its record (for counting
    // them; it costs every request a write, so the timed cases go without).
    // tls: the server presents the tests' certificate and encrypts the whole
    // session; the station and its floor verify it, as at a plant.
    TdsPlant(const QString& plantFolder, const QByteArray& drivers, const QString& name,
             bool record, bool tls = false)
        : folder(QDir(plantFolder).filePath(name))
    {
        const QString file = QDir(plantFolder).absoluteFilePath(QStringLiteral("plant.db"));
        TdsServer::Options options;
        options.password = QStringLiteral("pw");
        options.record = record;
        if (tls) {
            options.encryption = QStringLiteral("session");
            options.certificate = QStringLiteral("server");
        }
        server = std::make_unique<TdsServer>(file, options);
        if (!server->started()) {
            std::fprintf(stderr, "bench: the TDS server did not start on %s: %s\n",
                         qPrintable(file), qPrintable(server->errorText()));
            std::exit(3);
        }
        QDir().mkpath(folder);
        writeStationConfig(folder, options.database, server->serverText(), options.login,
                           options.password);
        writeOdbcDrivers(folder, drivers);
        // The station meets the server as it is: here without a certificate.
        QFile ini(QDir(folder).filePath(QStringLiteral("rollcheck.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(server->iniSettings().toUtf8()) < 0) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(ini.fileName()));
            std::exit(3);
        }
        ini.close();
        useFolder(folder);
        messages = std::make_unique<CountingMessageBox>();
        station = std::make_unique<StationProgram>(*messages);
        station->Form_Load();
        if (station->endStatus()) {
            std::fprintf(stderr, "bench: the station did not start on the TDS server (%d)\n",
                         *station->endStatus());
            std::exit(3);
        }
        station->showStation();
        station->form().Timer1()->stop();
        QApplication::processEvents();
        takeFirstClockAnswer(*station);

        // The connection string the station's session builds from its
        // configuration; the accepted roll is taken out again through it.
        DbSession met;
        server->configure(met);
        security = met.security();
        const QString host = QStringLiteral("127.0.0.1");
        connection =
            DbSession::freeTdsConnectionString(server->serverText(), options.database,
                                               options.login, options.password, security, host);
        floorConf = QDir(folder).filePath(QStringLiteral("floor-freetds.conf"));
        QFile conf(floorConf);
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write("[global]\n" +
                       security.freeTdsSection(host, host, server->port()).toUtf8()) < 0) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(floorConf));
            std::exit(3);
        }
        conf.close();
        stationHandle = stationOdbcHandle(*station);
        odbcExecDirect(stationHandle, "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM IN ('" +
                                          kMergeRoll.toStdString() + "', '" +
                                          kTdsBaseRoll.toStdString() + "')");
        openLoad(*station, kTdsTruck, kTdsBaseRoll);
        if (messages->shown != 0) {
            std::fprintf(stderr, "bench: the TDS station refused its base roll: %s\n",
                         qPrintable(messages->last.text));
            std::exit(3);
        }
        forgetMerge =
            "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + kMergeRoll.toStdString() + "'";

        floor = floorConnection();
        const SQLHDBC dbc = floor->handle();
        const auto prepare = [dbc](const Statement& statement) {
            return std::make_unique<OdbcPrepared>(dbc, statement, OdbcPrepared::Dialect::TSql);
        };
        {
            using namespace RollStatements;
            const QString date = station->form().LBLDATE()->text();
            const QString worker = station->form().LBLWORK_CODE()->text();
            lookUp = prepare(
                Statement::together({rollExistenceQuery(kMergeRoll), rollDetailQuery(kMergeRoll),
                                     checkDuplicateQuery(kMergeRoll)}));
            lookUpRefused = prepare(
                Statement::together({rollExistenceQuery(kOtherLot), rollDetailQuery(kOtherLot),
                                     checkDuplicateQuery(kOtherLot)}));
            write = prepare(OdbcConnection::transactionStatement(
                {checkInsertStatement(kMergeRoll, date, kTdsTruck, worker)},
                checkCountQuery(date, kTdsTruck, worker)));
        }
        tick = prepare(Statement(QStringLiteral(" SELECT GETDATE() ")));
        forget = prepare(Statement(QString::fromStdString(forgetMerge)));
        scanDisplay = std::make_unique<BareScanDisplay>(station->form());
    }

    // Two requests and one for a refused roll, as the station sends them.
    void acceptedFloor()
    {
        const QStringList detail = lookUp->runAll().at(1).front();
        const QString count = write->runAll().at(0).front().front();
        scanDisplay->accepted(detail, kMergeRoll, count);
    }
    void refusedFloor() { scanDisplay->refused(lookUpRefused->runAll().at(1).front(), kOtherLot); }

    // A connection of the floor's own through the same driver, string and
    // settings as the station's: FreeTDS reads its settings file only while
    // it connects.
    std::unique_ptr<FloorConnection> floorConnection() const
    {
        const FreeTdsConfHeld held(floorConf);
        return std::make_unique<FloorConnection>(connection);
    }

    // The station's connection as it opens it at every start: the server's
    // offer looked at, FreeTDS connected with the station's settings; then closed.
    void connectAsStation() const
    {
        DbSession session;
        server->configure(session);
        if (!session.Connect().ok()) {
            std::fprintf(stderr, "bench: the station's session did not connect\n");
            std::exit(3);
        }
    }

    void forgetThroughStation() const { odbcExecDirect(stationHandle, forgetMerge); }
    void forgetThroughFloor() const { forget->run(); }

    QLineEdit* mergeField() const { return station->form().TXTMEG_BARCODE(1); }

    // Every reply of the server from now on waits this long first (0: none):
    // a plant whose server is in another building or country.
    void setDelay(int ms) const
    {
        const QString answer = server->command(QStringLiteral("delay %1").arg(ms));
        if (answer != QLatin1String("ok")) {
            std::fprintf(stderr, "bench: the TDS server's delay %d: '%s'\n", ms,
                         qPrintable(answer));
            std::exit(3);
        }
    }
};

std::vector<std::unique_ptr<Plant>> plants; // 10k, 100k, 1M
std::unique_ptr<OdbcPlant> odbcPlant;       // on the 1M plant's file
std::unique_ptr<TdsPlant> tdsPlant;         // served from the 1M plant's file
std::unique_ptr<TdsPlant> tlsPlant;         // the same, the session encrypted

// The scan cases, for a station on the embedded engine (Plant) and one on the
// ODBC path (OdbcPlant).
template <typename P> void checkAccepted(benchmark::State& state, P& plant, int boxesBefore)
{
    if (plant.messages->shown != boxesBefore)
        state.SkipWithError(
            ("a scan was refused: " + plant.messages->last.text.toStdString()).c_str());
}

template <typename P> void scanAccepted(benchmark::State& state, P* plant)
{
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        state.PauseTiming();
        plant->forgetThroughStation();
        plant->mergeField()->setText(kMergeRoll);
        state.ResumeTiming();
        typeRollAndEnter(*plant->station, 1, kMergeRoll);
        QApplication::processEvents(); // the verdict painted
    }
    checkAccepted(state, *plant, boxes);
}

template <typename P> void scanAcceptedFloor(benchmark::State& state, P* plant)
{
    for (auto _ : state) {
        state.PauseTiming();
        plant->forgetThroughFloor();
        plant->scanDisplay->typed(kMergeRoll);
        state.ResumeTiming();
        plant->acceptedFloor();
    }
}

template <typename P> void scanRefused(benchmark::State& state, P* plant)
{
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        state.PauseTiming();
        plant->mergeField()->setText(kOtherLot);
        state.ResumeTiming();
        typeRollAndEnter(*plant->station, 1, kOtherLot);
        QApplication::processEvents();
    }
    if (plant->messages->shown - boxes != int(state.iterations()))
        state.SkipWithError("a scan of another lot was not refused");
}

template <typename P> void scanRefusedFloor(benchmark::State& state, P* plant)
{
    for (auto _ : state)
        plant->refusedFloor();
}

// The tick on the screen's thread, the idle count held below the idle return.
// On the embedded engine it reads the clock itself; on the SQL Server road it
// takes its reader's latest answer, read on another thread and connection
// (the reader reads on meanwhile), so its time must not grow with the
// server's delay.
template <typename P> void clockTick(benchmark::State& state, P* plant)
{
    StationContext& context = plant->station->context();
    for (auto _ : state) {
        context.state.counted(); // no idle return
        plant->station->clock().Timer1_Timer();
    }
}

// The server's time read as text straight off the engine's row: the one
// thing a tick needs for the clock.
QString readClock(Prepared& tick)
{
    QString now;
    tick.forEachRow([&](sqlite3_stmt* stmt, int) {
        now = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                sqlite3_column_bytes(stmt, 0));
    });
    return now;
}

void clockTickFloor(benchmark::State& state, Plant* plant)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readClock(*plant->tick));
}

// A case of the SQL Server road with every reply of the server delayed by
// some milliseconds while it runs (set and cleared untimed).
template <void (*Case)(benchmark::State&, TdsPlant*)>
void delayed(benchmark::State& state, TdsPlant* plant, int ms)
{
    plant->setDelay(ms);
    Case(state, plant);
    plant->setDelay(0);
}

// What one scan of each kind and one clock tick send to the SQL Server, the
// station's and the floor's, from the record of a server that records every
// request: each a round trip, as FreeTDS waits for every reply before it
// sends again. A side's requests are counted while the other is idle, over
// kCountedScans of each after one that prepares the statements; the accepted
// roll is taken out again straight in the plant file, which is no request.
// The station's clock reader is stopped first, so none of its reads falls
// among another side's: the tick is counted on the screen's thread (it sends
// nothing), and one read of the reader (clock_read, on its own connection)
// against the floor's one read of the clock (tick_floor).
// The counts go into the benchmarks' context (tds_requests_<what>, with
// tds_requests_<what>_kinds saying of which kinds).
constexpr int kCountedScans = 10;

void countTdsRequests(const QString& plantFolder, const QByteArray& drivers)
{
    TdsPlant plant(plantFolder, drivers, QStringLiteral("tds-count"), true);
    RawPlant raw(QDir(plantFolder).filePath(QStringLiteral("plant.db")));
    Station& station = *plant.station;
    ServerClockReader& reader = stationClockReader(*plant.station);
    reader.stop();
    const auto tick = [&] {
        station.context().state.counted();
        station.clock().Timer1_Timer();
    };
    const struct {
        const char* name;
        std::function<void()> work;
        int boxes; // the refusals each shows
    } sides[] = {
        {"accepted",
         [&] {
             raw.exec(plant.forgetMerge);
             typeRollAndEnter(station, 1, kMergeRoll);
             QApplication::processEvents();
         },
         0},
        {"refused",
         [&] {
             typeRollAndEnter(station, 1, kOtherLot);
             QApplication::processEvents();
         },
         1},
        {"accepted_floor",
         [&] {
             raw.exec(plant.forgetMerge);
             plant.acceptedFloor();
         },
         0},
        {"refused_floor", [&] { plant.refusedFloor(); }, 0},
        {"tick", tick, 0},
        {"clock_read", [&] { reader.readOnce(); }, 0},
        {"tick_floor", [&] { plant.tick->run(); }, 0},
    };
    for (const auto& side : sides) {
        side.work();
        const int boxes = plant.messages->shown;
        const size_t before = plant.server->requests().size();
        for (int n = 0; n < kCountedScans; ++n)
            side.work();
        const std::vector<TdsServer::Request> all = plant.server->requests();
        if (plant.messages->shown - boxes != side.boxes * kCountedScans) {
            std::fprintf(stderr, "bench: the counted %s scans were not answered as expected: %s\n",
                         side.name, qPrintable(plant.messages->last.text));
            std::exit(3);
        }
        std::map<QString, int> kinds; // an RPC by its procedure, a batch by its text
        for (size_t i = before; i < all.size(); ++i) {
            const TdsServer::Request& r = all[i];
            ++kinds[r.kind == u"rpc"     ? r.procedure
                    : r.kind == u"batch" ? r.text.simplified()
                                         : r.kind];
        }
        QStringList what;
        for (const auto& [kind, count] : kinds)
            what << QStringLiteral("%1 %2").arg(double(count) / kCountedScans).arg(kind);
        const std::string key = std::string("tds_requests_") + side.name;
        benchmark::AddCustomContext(
            key, QString::number(double(all.size() - before) / kCountedScans).toStdString());
        benchmark::AddCustomContext(key + "_kinds", what.join(QStringLiteral(", ")).toStdString());
    }
    if (qEnvironmentVariableIsSet("ROLLCHECK_BENCH_KEEP_RECORD"))
        QFile::copy(plant.server->recordPath(),
                    qEnvironmentVariable("ROLLCHECK_BENCH_KEEP_RECORD"));
}

void roster(benchmark::State& state, Plant* plant)
{
    for (auto _ : state) {
        plant->station->workers().LoadTeamRoster(kRosterTeam);
        QApplication::processEvents();
    }
}

void rosterFloor(benchmark::State& state, Plant* plant)
{
    for (auto _ : state) {
        if (plant->rosterDisplay->show(*plant->roster) != 41)
            state.SkipWithError("team 2099 has not 41 active workers");
    }
}

// Single scans timed one by one, the station's and the floor's alternately:
// the median and the 99th percentile of each, as counters (microseconds).
constexpr int kTailScans = 1000;

double percentile(std::vector<double> times, double p)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(p * double(times.size())))];
}

void scanTails(benchmark::State& state, Plant* plant)
{
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::time_point from) {
        return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
    };
    std::vector<double> accepted, acceptedFloor, refused, refusedFloor;
    const int boxes = plant->messages->shown;
    for (auto _ : state) {
        for (int n = 0; n < kTailScans; ++n) {
            plant->forgetThroughStation();
            plant->mergeField()->setText(kMergeRoll);
            auto t = Clock::now();
            typeRollAndEnter(*plant->station, 1, kMergeRoll);
            QApplication::processEvents();
            accepted.push_back(micros(t));

            plant->raw->exec(plant->forgetMerge);
            plant->scanDisplay->typed(kMergeRoll);
            t = Clock::now();
            plant->acceptedFloor();
            acceptedFloor.push_back(micros(t));

            plant->mergeField()->setText(kOtherLot);
            t = Clock::now();
            typeRollAndEnter(*plant->station, 1, kOtherLot);
            QApplication::processEvents();
            refused.push_back(micros(t));

            t = Clock::now();
            plant->refusedFloor();
            refusedFloor.push_back(micros(t));
        }
    }
    if (plant->messages->shown - boxes != kTailScans)
        state.SkipWithError("the tails' scans were not answered as expected");
    for (const auto& [name, times] :
         {std::pair{"accepted", &accepted}, std::pair{"accepted_floor", &acceptedFloor},
          std::pair{"refused", &refused}, std::pair{"refused_floor", &refusedFloor}}) {
        state.counters[std::string(name) + "_p50"] = percentile(*times, 0.50);
        state.counters[std::string(name) + "_p99"] = percentile(*times, 0.99);
    }
}

// For a profiler: only these functions' work is of interest (callgrind's
// --toggle-collect=*profiledScans*, *profiledFloors*, *profiledTicks*,
// *profiledRosters*; the scans and floors of either station).
template <typename P>
__attribute__((noinline)) void profiledScans(P* plant, int scans, bool refused)
{
    for (int n = 0; n < scans; ++n) {
        if (!refused)
            plant->forgetThroughStation();
        typeRollAndEnter(*plant->station, 1, refused ? kOtherLot : kMergeRoll);
        QApplication::processEvents();
    }
}

template <typename P>
__attribute__((noinline)) void profiledFloors(P* plant, int scans, bool refused)
{
    for (int n = 0; n < scans; ++n) {
        if (refused) {
            plant->refusedFloor();
        } else {
            plant->forgetThroughFloor();
            plant->scanDisplay->typed(kMergeRoll);
            plant->acceptedFloor();
        }
    }
}

__attribute__((noinline)) void profiledTicks(Plant* plant, int ticks)
{
    StationContext& context = plant->station->context();
    for (int n = 0; n < ticks; ++n) {
        context.state.counted();
        plant->station->clock().Timer1_Timer();
    }
}

__attribute__((noinline)) void profiledRosters(Plant* plant, int loads)
{
    for (int n = 0; n < loads; ++n) {
        plant->station->workers().LoadTeamRoster(kRosterTeam);
        QApplication::processEvents();
    }
}

// Instructions per case under callgrind (ROLLCHECK_BENCH_COUNT=N, run by
// scripts/bench with --instr-atstart=no --collect-atstart=no): each case runs
// twice uncounted (first paints, caches), then N times with only the timed
// part of the timed case collected, and its counts are dumped under its name.
// The untimed set-up of each iteration (taking the row out again, the field's
// text) stays outside the count, as it stays outside the clock.
struct CountedCase {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> step;
};

void countCases(const std::vector<CountedCase>& cases, int count)
{
    CALLGRIND_START_INSTRUMENTATION;
    for (const CountedCase& c : cases) {
        for (int n = 0; n < 2; ++n) {
            c.setUp();
            c.step();
        }
        CALLGRIND_ZERO_STATS;
        for (int n = 0; n < count; ++n) {
            c.setUp();
            CALLGRIND_TOGGLE_COLLECT;
            c.step();
            CALLGRIND_TOGGLE_COLLECT;
        }
        CALLGRIND_DUMP_STATS_AT(c.name);
    }
}

// The green mark of an accepted scan goes after a second, on a timer. Timed,
// scans come far faster and it never goes within a case, nor does the last
// case's within the next; counted under callgrind, some fifty times slower,
// it went within one scan of a run or another, and that run counted
// thousands of instructions more per scan. Before each counted scan the
// mark's timer is settled as it stands in the timed runs: an accepted scan
// finds the mark of the one before still on; any other case finds it gone.
template <typename P> void keepAcceptedMark(P* plant)
{
    plant->station->rolls().feedback().acceptedMarkTimer().stop();
}
template <typename P> void endAcceptedMark(P* plant)
{
    ScanFeedback& feedback = plant->station->rolls().feedback();
    if (feedback.acceptedMarkTimer().isActive())
        feedback.acceptedMarkEnded();
}

template <typename P> CountedCase countedAccepted(const char* name, P* plant)
{
    return {name,
            [plant] {
                keepAcceptedMark(plant);
                plant->forgetThroughStation();
                plant->mergeField()->setText(kMergeRoll);
            },
            [plant] {
                typeRollAndEnter(*plant->station, 1, kMergeRoll);
                QApplication::processEvents();
            }};
}

template <typename P> CountedCase countedRefused(const char* name, P* plant)
{
    return {name,
            [plant] {
                endAcceptedMark(plant);
                plant->mergeField()->setText(kOtherLot);
            },
            [plant] {
                typeRollAndEnter(*plant->station, 1, kOtherLot);
                QApplication::processEvents();
            }};
}

template <typename P> CountedCase countedAcceptedFloor(const char* name, P* plant)
{
    return {name,
            [plant] {
                plant->forgetThroughFloor();
                plant->scanDisplay->typed(kMergeRoll);
            },
            [plant] { plant->acceptedFloor(); }};
}

template <typename P> CountedCase countedRefusedFloor(const char* name, P* plant)
{
    return {name, [] {}, [plant] { plant->refusedFloor(); }};
}

// A start's connection to the server over TLS, and the floor's.
void connectTls(benchmark::State& state, TdsPlant* plant)
{
    for (auto _ : state)
        plant->connectAsStation();
}

void connectTlsFloor(benchmark::State& state, TdsPlant* plant)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plant->floorConnection());
}

std::vector<CountedCase> countedCases(Plant* p10k, Plant* p100k, Plant* p1m, OdbcPlant* odbc,
                                      TdsPlant* tds, TdsPlant* tls)
{
    return {
        countedAccepted("scan_accepted_tls/1m", tls),
        countedAcceptedFloor("scan_accepted_tls_floor/1m", tls),
        {"connect_tls", [] {}, [tls] { tls->connectAsStation(); }},
        {"connect_tls_floor", [] {}, [tls] { tls->floorConnection(); }},
        countedAccepted("scan_accepted/1m", p1m),
        countedAcceptedFloor("scan_accepted_floor/1m", p1m),
        countedRefused("scan_refused/1m", p1m),
        countedRefusedFloor("scan_refused_floor/1m", p1m),
        countedAccepted("scan_accepted_odbc/1m", odbc),
        countedAcceptedFloor("scan_accepted_odbc_floor/1m", odbc),
        countedRefused("scan_refused_odbc/1m", odbc),
        countedRefusedFloor("scan_refused_odbc_floor/1m", odbc),
        countedAccepted("scan_accepted_tds/1m", tds),
        countedAcceptedFloor("scan_accepted_tds_floor/1m", tds),
        countedRefused("scan_refused_tds/1m", tds),
        countedRefusedFloor("scan_refused_tds_floor/1m", tds),
        countedAccepted("scan_accepted/10k", p10k),
        countedAccepted("scan_accepted/100k", p100k),
        {"clock_tick",
         [p10k] {
             endAcceptedMark(p10k);
             p10k->station->context().state.counted(); // no idle return
         },
         [p10k] { p10k->station->clock().Timer1_Timer(); }},
        {"clock_tick_floor", [] {}, [p10k] { benchmark::DoNotOptimize(readClock(*p10k->tick)); }},
        {"roster", [p10k] { endAcceptedMark(p10k); },
         [p10k] {
             p10k->station->workers().LoadTeamRoster(kRosterTeam);
             QApplication::processEvents();
         }},
        {"roster_floor", [] {}, [p10k] { p10k->rosterDisplay->show(*p10k->roster); }},
    };
}

template <typename Fn, typename P> void add(const char* name, Fn fn, P* plant)
{
    benchmark::RegisterBenchmark(name, fn, plant)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.15)
        ->Repetitions(9);
}

// A case of the SQL Server road: the station or floor and the server are
// two processes taking turns on the machine's cores, and their medians move
// more from run to run than those of one process; more and longer
// repetitions.
template <typename Fn> void addTds(const char* name, Fn fn, TdsPlant* plant)
{
    benchmark::RegisterBenchmark(name, fn, plant)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.3)
        ->Repetitions(15);
}

// A case of the SQL Server road at a distance: long enough for a few scans
// even at the longest delay.
template <void (*Case)(benchmark::State&, TdsPlant*)>
void addDelayed(const char* name, TdsPlant* plant, int ms)
{
    benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(ms) + "ms").c_str(),
                                 delayed<Case>, plant, ms)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(9);
}

} // namespace

int main(int argc, char** argv)
{
    const QString dir = qEnvironmentVariable("ROLLCHECK_BENCH_PLANTS");
    if (dir.isEmpty()) {
        std::fprintf(
            stderr,
            "rollcheck-bench: set ROLLCHECK_BENCH_PLANTS to the folder of the demo plants\n");
        return 2;
    }
    // --write-config-only FOLDER: the configuration of a plant folder and the
    // screen file, for the station processes scripts/bench starts.
    if (argc == 3 && qstrcmp(argv[1], "--write-config-only") == 0) {
        writeStationConfig(QString::fromLocal8Bit(argv[2]), QStringLiteral("plant.db"));
        offscreenPlatform(dir);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", offscreenPlatform(dir));
    addStationFaces(); // as the station does, before the application
    QApplication app(argc, argv);
    // No blinking cursor: its timer repaints whichever field has the focus
    // while a case runs, work of neither the station's scan nor its floor's.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    benchmark::Initialize(&argc, argv);

    // The machine's ODBC drivers, read before the plant folders take over ODBCSYSINI.
    const QByteArray drivers = installedOdbcDrivers();
    const struct {
        const char* folder;
        long long rows;
    } sizes[] = {{"p10k", 10000}, {"p100k", 100000}, {"p1m", 1000000}};
    for (const auto& size : sizes) {
        const QString folder = QDir(dir).filePath(QLatin1String(size.folder));
        growPlant(QDir(folder).filePath(QStringLiteral("plant.db")), size.rows);
        writeOdbcDrivers(folder, drivers);
        plants.push_back(std::make_unique<Plant>(folder));
    }
    Plant* p10k = plants[0].get();
    Plant* p100k = plants[1].get();
    Plant* p1m = plants[2].get();
    odbcPlant = std::make_unique<OdbcPlant>(QDir(dir).filePath(QStringLiteral("p1m")), drivers);
    OdbcPlant* odbc = odbcPlant.get();
    const bool profiling = qEnvironmentVariableIntValue("ROLLCHECK_BENCH_PROFILE") > 0;
    const int counted = qEnvironmentVariableIntValue("ROLLCHECK_BENCH_COUNT");
    if (!profiling && counted == 0)
        countTdsRequests(QDir(dir).filePath(QStringLiteral("p1m")), drivers);
    tdsPlant = std::make_unique<TdsPlant>(QDir(dir).filePath(QStringLiteral("p1m")), drivers,
                                          QStringLiteral("tds"), false);
    TdsPlant* tds = tdsPlant.get();
    tlsPlant = std::make_unique<TdsPlant>(QDir(dir).filePath(QStringLiteral("p1m")), drivers,
                                          QStringLiteral("tls"), false, true);
    TdsPlant* tls = tlsPlant.get();

    // Counted or profiled, only the cases' own work is of interest: the
    // answers of the clock's readers would be taken on the screen's thread
    // inside a scan or another whenever they came. Their ticks keep the
    // answer they have.
    if (counted > 0 || profiling)
        for (const StationProgram* station :
             {odbc->station.get(), tds->station.get(), tls->station.get()})
            stationClockReader(*station).stop();

    if (counted > 0) {
        countCases(countedCases(p10k, p100k, p1m, odbc, tds, tls), counted);
        tlsPlant.reset();
        tdsPlant.reset();
        odbcPlant.reset();
        plants.clear();
        return 0;
    }

    // ROLLCHECK_BENCH_PROFILE=N [ROLLCHECK_BENCH_PROFILE_REFUSED=1]: N scans
    // for a profiler instead of the timed cases; ROLLCHECK_BENCH_PROFILE_CASE=tick
    // or roster: N clock ticks or roster loads instead; floor: N scans of the
    // floor; odbc, odbc-floor: N scans of the ODBC station or of its floor;
    // tds, tds-floor: of the SQL Server station or of its floor (the same
    // profiledScans and profiledFloors; the TDS server is another process).
    if (profiling) {
        const int count = qEnvironmentVariableIntValue("ROLLCHECK_BENCH_PROFILE");
        const QByteArray what = qgetenv("ROLLCHECK_BENCH_PROFILE_CASE");
        const bool refused = qEnvironmentVariableIsSet("ROLLCHECK_BENCH_PROFILE_REFUSED");
        if (what == "tds") {
            profiledScans(tds, 2, false);
            profiledScans(tds, count, refused);
        } else if (what == "tds-floor") {
            profiledFloors(tds, 2, refused);
            profiledFloors(tds, count, refused);
        } else if (what == "odbc") {
            profiledScans(odbc, 2, false); // the first paints of the scan's labels
            profiledScans(odbc, count, refused);
        } else if (what == "odbc-floor") {
            profiledFloors(odbc, 2, refused);
            profiledFloors(odbc, count, refused);
        } else if (what == "tick") {
            profiledTicks(p10k, 2);
            profiledTicks(p10k, count);
        } else if (what == "floor") {
            profiledFloors(p1m, 2, refused);
            profiledFloors(p1m, count, refused);
        } else if (what == "roster") {
            profiledRosters(p10k, 2);
            profiledRosters(p10k, count);
        } else {
            profiledScans(p1m, 2, false); // the first paints of the scan's labels
            profiledScans(p1m, count, refused);
        }
        tlsPlant.reset();
        tdsPlant.reset();
        odbcPlant.reset();
        plants.clear();
        return 0;
    }

    add("scan_accepted/1m", scanAccepted<Plant>, p1m);
    add("scan_accepted_floor/1m", scanAcceptedFloor<Plant>, p1m);
    add("scan_refused/1m", scanRefused<Plant>, p1m);
    add("scan_refused_floor/1m", scanRefusedFloor<Plant>, p1m);
    add("scan_accepted_odbc/1m", scanAccepted<OdbcPlant>, odbc);
    add("scan_accepted_odbc_floor/1m", scanAcceptedFloor<OdbcPlant>, odbc);
    add("scan_refused_odbc/1m", scanRefused<OdbcPlant>, odbc);
    add("scan_refused_odbc_floor/1m", scanRefusedFloor<OdbcPlant>, odbc);
    add("scan_accepted/10k", scanAccepted<Plant>, p10k);
    add("scan_accepted/100k", scanAccepted<Plant>, p100k);
    addTds("scan_accepted_tds/1m", scanAccepted<TdsPlant>, tds);
    addTds("scan_accepted_tds_floor/1m", scanAcceptedFloor<TdsPlant>, tds);
    addTds("scan_refused_tds/1m", scanRefused<TdsPlant>, tds);
    addTds("scan_refused_tds_floor/1m", scanRefusedFloor<TdsPlant>, tds);
    addTds("scan_accepted_tls/1m", scanAccepted<TdsPlant>, tls);
    addTds("scan_accepted_tls_floor/1m", scanAcceptedFloor<TdsPlant>, tls);
    addTds("connect_tls", connectTls, tls);
    addTds("connect_tls_floor", connectTlsFloor, tls);
    for (const int ms : {1, 10, 50}) {
        addDelayed<scanAccepted<TdsPlant>>("scan_accepted_tds_delay", tds, ms);
        addDelayed<scanRefused<TdsPlant>>("scan_refused_tds_delay", tds, ms);
    }
    for (const int ms : {0, 1, 10, 50})
        addDelayed<clockTick<TdsPlant>>("clock_tick_tds_delay", tds, ms);
    add("clock_tick", clockTick<Plant>, p10k);
    add("clock_tick_floor", clockTickFloor, p10k);
    add("roster", roster, p10k);
    add("roster_floor", rosterFloor, p10k);
    benchmark::RegisterBenchmark("scan_tails/1m", scanTails, p1m)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(1);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tlsPlant.reset();
    tdsPlant.reset();
    odbcPlant.reset();
    plants.clear();
    return 0;
}
