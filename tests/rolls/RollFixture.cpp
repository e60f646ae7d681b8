/*
 * Sets up a plant for the roll tests: a SQLite file in a temporary directory holding the plant
 * schema and one customer, reached two ways. A raw connection seeds and reads back order, style,
 * worksheet, sample, pattern, production and check rows. A TestStation connects to the same file
 * through the station's own session and puts its form in a fixed state: server clock, work date
 * 2024/03/07 day shift, and worker E001. The fixture opens the raw connection and schema before
 * creating the station, and destroys the station before closing and removing that connection.
 */
#include "tests/rolls/RollFixture.h"
#include "tests/support/ResultAssert.h"

#include "db/PlantSchema.h"
#include "db/SqliteDialect.h"
#include "rules/ShiftRules.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

TestStation::TestStation(const QString& databaseFile)
    : ctx{form, queryRs, messages, {}, {}, {}, {}, QStringLiteral("3917")}, rolls(ctx)
{
    session.setServerName(QStringLiteral("sqlite"));
    session.setDatabaseName(databaseFile);
    // Server name "sqlite" makes the session open the given file. The query object then shares the
    // session's connection.
    EXPECT_TRUE(succeeded(session.Connect()));
    queryRs.SetConnection(session.Connection());
    // A fixed server time keeps inserted timestamps predictable. The end-program and unload hooks
    // do nothing, so a test cannot close the station.
    ctx.serverDateTime = [] { return QStringLiteral("2024-03-07 10:00:00"); };
    ctx.endProgram = [](int) {};
    ctx.unloadForm = [] {};

    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
    form.showPanel(form.SPFAB_MERGE());
    // The work date was read and a worker chosen (the clock and the worker
    // panel do this).
    ctx.state.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)"));
    form.LBLDATE()->setText(ctx.state.checkDate());
    chooseWorker(QStringLiteral("E001"), QStringLiteral("Worker 01"));
}

// Sets the worker in the state and its labels, then lets the roll logic refresh which inputs are
// open. Call it after every change of worker.
void TestStation::chooseWorker(const QString& code, const QString& name)
{
    ctx.state.rosterTouched(code, name);
    form.LBLWORK_CODE()->setText(ctx.state.workerCode());
    form.LBLWORKER()->setText(ctx.state.workerName());
    rolls.showOpenInputs();
}

TestStation::~TestStation() = default;

void TestStation::activate()
{
    form.show();
    form.activateWindow();
    // Fails the test if the window never becomes active. Focus checks depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

void TestStation::openLoad(const QString& truckNo)
{
    form.TXTTRUCK_NO()->setText(truckNo);
    // Types the truck number and sends Enter to the truck box, the way a user opens a load.
    rolls.TXTTRUCK_NO_KeyDown(kEnterKey, 0);
}

void TestStation::enterRoll(qint16 index, const QString& roll)
{
    form.TXTMEG_BARCODE(index)->setText(roll);
    // Fills roll box `index` and sends Enter to that same box.
    rolls.TXTMEG_BARCODE_KeyDown(index, kEnterKey, 0);
}

RollFixture::RollFixture()
{
    file = dir.filePath(QStringLiteral("plant.db"));
    // A fresh UUID as the connection name keeps several fixtures apart in Qt's process-wide
    // connection list.
    raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
    raw.setDatabaseName(file);
    EXPECT_TRUE(raw.open());
    EXPECT_TRUE(createPlantSchema(raw));
    // Customer C01 is the one every order added by addFabric refers to.
    EXPECT_TRUE(exec(QStringLiteral("INSERT INTO TSL15 (CODE, SNAME) VALUES ('C01', 'HANSOL')")));
    station = newStation();
}

RollFixture::~RollFixture()
{
    // The station goes first, since it holds its own connection to the file.
    station.reset();
    const QString name = raw.connectionName();
    raw.close();
    // The handle is dropped before removeDatabase, which needs no live handle to the connection.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

std::unique_ptr<TestStation> RollFixture::newStation()
{
    return std::make_unique<TestStation>(file);
}

// On failure, records the SQL and the driver's error as a non-fatal test failure and returns
// false.
bool RollFixture::exec(const QString& sql)
{
    QSqlQuery query(raw);
    const bool ok = query.exec(sql);
    if (!ok)
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return ok;
}

// Collects the first column of every row as text, in the order the query returns them.
QStringList RollFixture::column(const QString& sql)
{
    QStringList values;
    QSqlQuery query(raw);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    while (query.next())
        values << query.value(0).toString();
    return values;
}

int RollFixture::countOf(const QString& sql)
{
    const QStringList values = column(sql);
    // Gives -1 when no row comes back, so a missing row is told apart from a count of 0.
    return values.isEmpty() ? -1 : values.first().toInt();
}

// Snapshots every plant table row by rowid as "table|field|…", then every schema entry as
// "type|name|sql". Two snapshots compared show whether anything changed.
QStringList RollFixture::everything()
{
    QStringList rows;
    // The list of table names ends with a null pointer.
    for (const char* const* name = plantTableNames(); *name; ++name) {
        QSqlQuery query(raw);
        EXPECT_TRUE(query.exec(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(*name))));
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c)
                values << query.value(c).toString();
            rows << QLatin1String(*name) + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
    }
    QSqlQuery schema(raw);
    EXPECT_TRUE(
        schema.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")));
    while (schema.next())
        rows << schema.value(0).toString() + QLatin1Char('|') + schema.value(1).toString() +
                    QLatin1Char('|') + schema.value(2).toString();
    return rows;
}

int RollFixture::addFabric(const Fabric& fabric)
{
    // Each call takes the next serial and derives its names from it. Serial 3 gives order PO3,
    // sample S3 and style ST-3.
    const int serial = nextOrder_++;
    const QString po = QStringLiteral("PO%1").arg(serial);
    const QString smp = QStringLiteral("S%1").arg(serial);
    QSqlQuery order(raw);
    order.prepare(QStringLiteral(
        "INSERT INTO MK_DAY_ORDER (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, COM_CODE, PO_NO, "
        "WS_SERL, NAME_NO,"
        " SMP_NO, BODY_GUBUN) VALUES ('2024-03-01', 'M01', ?, 'D', 'C01', ?, 1, 1, ?, 'B')"));
    order.addBindValue(serial);
    order.addBindValue(po);
    order.addBindValue(smp);
    EXPECT_TRUE(order.exec());
    QSqlQuery style(raw);
    style.prepare(
        QStringLiteral("INSERT INTO MK_JSTYLE (COM_CODE, PO_NO, STYLE_NO) VALUES ('C01', ?, ?)"));
    style.addBindValue(po);
    style.addBindValue(QStringLiteral("ST-%1").arg(serial));
    EXPECT_TRUE(style.exec());
    // Worksheet and sample request are optional, so a test can have fabric codes in either table,
    // in both, or in neither.
    if (fabric.worksheet) {
        QSqlQuery ws(raw);
        ws.prepare(QStringLiteral(
            "INSERT INTO MK_WORKSHEET (COM_CODE, PO_NO, WS_SERL, WS_NAME, YARN_GUBUN, TG_CODE,"
            " TF_CODE, TFS_CODE) VALUES ('C01', ?, 1, 'Single Jersey', ?, ?, ?, ?)"));
        ws.addBindValue(po);
        ws.addBindValue(fabric.yarn);
        ws.addBindValue(fabric.tg);
        ws.addBindValue(fabric.tf);
        ws.addBindValue(fabric.tfs);
        EXPECT_TRUE(ws.exec());
    }
    if (fabric.sampleRequest) {
        QSqlQuery req(raw);
        req.prepare(QStringLiteral(
            "INSERT INTO SMP_REQ (SMP_NO, BODY_GUBUN, SERL, TG_CODE, TF_CODE, TFS_CODE)"
            " VALUES (?, 'B', 1, ?, ?, ?)"));
        req.addBindValue(smp);
        req.addBindValue(fabric.tg);
        req.addBindValue(fabric.tf);
        req.addBindValue(fabric.tfs);
        EXPECT_TRUE(req.exec());
    }
    // The loop lengths are put into the SQL text as written, not bound. They must be SQL literals,
    // such as 12.5 or NULL.
    EXPECT_TRUE(
        exec(QStringLiteral(
                 "INSERT INTO MK_WS_PATTERN (COM_CODE, PO_NO, WS_SERL, NAME_NO, GUBUN_NAME, LL_F,"
                 " LL_B, LL_T) VALUES ('C01', '%1', 1, 1, 'Navy', %2, %3, %4)")
                 .arg(po, fabric.llF, fabric.llB, fabric.llT)));
    // The serial is the order's ORD_SERL. addRoll takes it as `fabric` to tie a roll to this
    // order.
    return serial;
}

void RollFixture::addRoll(const QString& roll, int fabric, const RollRow& row)
{
    QSqlQuery query(raw);
    // Every roll is made on 2024-03-01 on machine M01 with weight 25, bad 1 and added 2. Only lot,
    // shipped and check status come from the test.
    query.prepare(QStringLiteral("INSERT INTO MK_DAYMAKE (ROLL_NUM, JOB_DATE, MACH_CODE, ORD_SERL, "
                                 "DAY_GUBUN, LOT_NO, WEIGHT, BAD_KG, ADD_KG,"
                                 " CHULHA_STATUS, CHK_STATUS, NOTE) VALUES (?, '2024-03-01', "
                                 "'M01', ?, 'D', ?, 25, 1, 2, ?, ?, NULL)"));
    query.addBindValue(roll);
    query.addBindValue(fabric);
    query.addBindValue(row.lot);
    query.addBindValue(row.shipped);
    query.addBindValue(row.check);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
}

void RollFixture::addCheck(const QString& roll, const QString& date, const QString& truck,
                           const QString& worker)
{
    QSqlQuery query(raw);
    // Check rows are stored as not shipped ('N'), with a fixed insert time.
    query.prepare(QStringLiteral(
        "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK,"
        " INS_DATE) VALUES (?, ?, ?, ?, 'N', '2024-03-06 09:00:00')"));
    query.addBindValue(roll);
    query.addBindValue(date);
    query.addBindValue(truck);
    query.addBindValue(worker);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
}
