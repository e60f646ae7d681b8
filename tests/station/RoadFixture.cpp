/*
 * RoadFixture gives each test a fresh plant database in a temporary folder: it builds the schema
 * there through a raw SQLite handle, then connects the station's session and query object to the
 * same file. It also wires the context's server clock, program end and form unload to fixture
 * fields, so tests can make the clock throw or read what was called, and it lays out the form for
 * the work date 2024-03-01. SnapshotMessageBox records every box and, when a hook is set, a
 * reading taken as the box appears. The remaining helpers add workers, mark a team button and set
 * which panels are shown.
 */
#include "tests/station/RoadFixture.h"
#include "tests/support/ResultAssert.h"

#include "base/StationError.h"
#include "db/EmbeddedConnection.h"
#include "db/PlantSchema.h"
#include "rules/ShiftRules.h"
#include "tests/support/SqliteFile.h"

// The hook runs before the base class records the box, so it reads the screen as it was when the
// box was raised. Without a hook, no snapshot is taken, so snapshots can be shorter than the list
// of boxes.
void SnapshotMessageBox::present(const Message& message)
{
    if (snapshot)
        snapshots << snapshot();
    RecordingMessageBox::present(message);
}

// ctx is declared after form, queryRs and messages, and the handlers are declared after ctx, so
// every reference passed here is to a member already constructed.
RoadFixture::RoadFixture()
    : ctx{form, queryRs, messages, {}, {}, {}, {}}, rolls(ctx), clock(ctx), workers(ctx),
      keypad(ctx, rolls), buttons(ctx, rolls, clock, workers)
{
    // The station opens an existing plant database: make one first.
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    {
        // The raw handle lives in its own block, so it goes out of scope before the session
        // connects to the same file.
        const SqliteFile raw(path);
        EXPECT_TRUE(raw.isOpen() && createPlantSchema(raw.handle()));
    }
    session.setServerName(QStringLiteral("sqlite"));
    session.setDatabaseName(path);
    EXPECT_TRUE(succeeded(session.Connect()));
    queryRs.SetConnection(session.Connection());

    // A test sets connectionLost to make the server-time query throw StationError, and sets
    // serverText to move the server's clock.
    ctx.serverDateTime = [this] {
        if (connectionLost)
            throw StationError(ErrorNumber::ConnectionLost, QStringLiteral("Connection lost"));
        return serverText;
    };
    ctx.endProgram = [this](int status) { endedWith << status; };
    ctx.unloadForm = [this] { ++unloads; };
    // The caption's date matches serverText's default date.
    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 1)));
}

RoadFixture::~RoadFixture() = default;

// Returns true only for SQLITE_OK. No error message is requested, so a failure gives only false.
bool RoadFixture::execSql(const QString& sql)
{
    return sqlite3_exec(session.Connection().embedded->handle(), sql.toUtf8().constData(), nullptr,
                        nullptr, nullptr) == SQLITE_OK;
}

void RoadFixture::addWorker(const QString& team, const QString& code, const QString& name,
                            const QString& useOx)
{
    // ASSERT_TRUE in a void helper returns from addWorker only. The test goes on, with the failure
    // recorded.
    ASSERT_TRUE(sqliteExec(
        session.Connection().embedded->handle(),
        QStringLiteral(
            "INSERT INTO TCFUSER (TEAM_CODE, EMP_CODE, EMP_KNAME, USE_OX) VALUES (?, ?, ?, ?)"),
        {team, code, name, useOx}));
}

void RoadFixture::addWorkers(const QString& team, int count)
{
    // Codes are zero-padded to three digits and names to two: n = 7 gives "E007" and "Worker 07",
    // and n = 100 gives "E100" and "Worker 100".
    for (int n = 1; n <= count; ++n)
        addWorker(team, QStringLiteral("E%1").arg(n, 3, 10, QLatin1Char('0')),
                  QStringLiteral("Worker %1").arg(n, 2, 10, QLatin1Char('0')));
}

void RoadFixture::selectTeamButton(int index)
{
    // Exactly one of buttons 1..4 gets the selected colour; an index outside that range leaves all
    // four normal.
    for (int i = 1; i <= 4; ++i)
        setBackColor(form.BTN_S(i), i == index ? kSelectedColor : kNormalColor);
}

void RoadFixture::showOnly(std::initializer_list<Panel*> panels)
{
    // All three panels are hidden first, so afterwards exactly the listed panels are visible,
    // shown in list order.
    for (Panel* panel : {form.SPWORKER(), form.SP2(), form.SPFAB_MERGE()})
        form.hidePanel(panel);
    for (Panel* panel : panels)
        form.showPanel(panel);
}
