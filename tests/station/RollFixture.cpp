/*
 * A TestStation is one complete station on a given database file: its own session, query object,
 * form and recording box, a server clock fixed at 2024-03-07, the checking panel shown, the work
 * shift read and worker E001 chosen. RollFixture creates the plant schema in a temporary file,
 * adds customer C01, opens one station on it, and keeps a second raw handle for writing production
 * data and reading results directly. Because each station only holds the file name, newStation can
 * open further stations on the same data. addFabric returns the serial that addRoll needs to tie a
 * roll to its order, so fabrics are added before their rolls.
 */
#include "tests/station/RollFixture.h"
#include "tests/support/ResultAssert.h"

#include "db/PlantSchema.h"
#include "rules/ShiftRules.h"

#include <QApplication>
#include <QTest>

TestStation::TestStation(const QString& databaseFile)
    : ctx{form, queryRs, messages, {}, {}, {}, {}, QStringLiteral("3917")}, rolls(ctx)
{
    session.setServerName(QStringLiteral("sqlite"));
    session.setDatabaseName(databaseFile);
    EXPECT_TRUE(succeeded(session.Connect()));
    queryRs.SetConnection(session.Connection());
    // The fixed server date matches the work shift read below and RollFixture::kDate, so check
    // rows carry "2024/03/07".
    ctx.serverDateTime = [] { return QStringLiteral("2024-03-07 10:00:00"); };
    ctx.endProgram = [](int) {};
    ctx.unloadForm = [] {};

    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
    form.showPanel(form.SPFAB_MERGE());
    // The work date was read and a worker chosen (the clock and the worker
    // panel do this).
    ctx.state.workShiftRead(QStringLiteral("2024/03/07"), QStringLiteral("(Day)"));
    form.LBLDATE()->setText(ctx.state.checkDate());
    // E001 matches RollFixture::kWorker.
    chooseWorker(QStringLiteral("E001"), QStringLiteral("Worker 01"));
}

void TestStation::chooseWorker(const QString& code, const QString& name)
{
    // The state is updated first, and both labels are then filled from the state rather than from
    // the arguments.
    ctx.state.rosterTouched(code, name);
    form.LBLWORK_CODE()->setText(ctx.state.workerCode());
    form.LBLWORKER()->setText(ctx.state.workerName());
    // The roll inputs are re-applied after every worker change.
    rolls.showOpenInputs();
}

TestStation::~TestStation() = default;

// Focus checks such as hasFocus only hold in an active window. The ASSERT returns from activate,
// not from the test.
void TestStation::activate()
{
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// The truck number goes into the field and Enter goes through the truck field's key-down handler,
// the route that opens a load.
void TestStation::openLoad(const QString& truckNo)
{
    form.TXTTRUCK_NO()->setText(truckNo);
    rolls.TXTTRUCK_NO_KeyDown(kEnterKey, 0);
}

void TestStation::enterRoll(qint16 index, const QString& roll)
{
    // setText replaces the whole field, so earlier text never prefixes the roll.
    form.TXTMEG_BARCODE(index)->setText(roll);
    rolls.TXTMEG_BARCODE_KeyDown(index, kEnterKey, 0);
}

RollFixture::RollFixture()
{
    // The steps run in order: the file name, the raw handle, the schema, the customer row, then
    // the station, which connects to the finished file.
    file = dir.filePath(QStringLiteral("plant.db"));
    raw = std::make_unique<SqliteFile>(file);
    EXPECT_TRUE(raw->isOpen());
    EXPECT_TRUE(createPlantSchema(raw->handle()));
    EXPECT_TRUE(exec(QStringLiteral("INSERT INTO TSL15 (CODE, SNAME) VALUES ('C01', 'HANSOL')")));
    station = newStation();
}

// The station is released before the raw handle, and both before dir, which is declared first and
// so destroyed last, removes the folder.
RollFixture::~RollFixture()
{
    station.reset();
    raw.reset();
}

std::unique_ptr<TestStation> RollFixture::newStation()
{
    return std::make_unique<TestStation>(file);
}

bool RollFixture::exec(const QString& sql)
{
    // A failure becomes a non-fatal test failure carrying the SQL error and returns false, so the
    // caller goes on.
    const ::testing::AssertionResult ran = raw->exec(sql);
    if (!ran)
        ADD_FAILURE() << ran.message();
    return bool(ran);
}

QStringList RollFixture::column(const QString& sql)
{
    QStringList values;
    // Only the first column of each row is kept; value(0) yields an empty string for a row without
    // columns.
    for (const QStringList& row : raw->rows(sql))
        values << row.value(0);
    return values;
}

int RollFixture::countOf(const QString& sql)
{
    const QStringList values = column(sql);
    // -1 means the query returned no row, which tells it apart from a count of 0. Text that is not
    // a number gives 0.
    return values.isEmpty() ? -1 : values.first().toInt();
}

QStringList RollFixture::everything()
{
    QStringList rows;
    // plantTableNames ends at a null entry. Every row of every table is listed in rowid order,
    // prefixed with its table name.
    for (const char* const* name = plantTableNames(); *name; ++name)
        for (const QStringList& values :
             raw->rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(*name))))
            rows << QLatin1String(*name) + QLatin1Char('|') + values.join(QLatin1Char('|'));
    // The schema entries are listed too, so a renamed table or an extra index also shows up as a
    // difference.
    for (const QStringList& values :
         raw->rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
        rows << values.join(QLatin1Char('|'));
    return rows;
}

int RollFixture::addFabric(const Fabric& fabric)
{
    // Serials start at 1, so the first fabric gets PO1, S1 and style ST-1, which the lookup test
    // expects on display.
    const int serial = nextOrder_++;
    const QString po = QStringLiteral("PO%1").arg(serial);
    const QString smp = QStringLiteral("S%1").arg(serial);
    EXPECT_TRUE(raw->exec(
        QStringLiteral(
            "INSERT INTO MK_DAY_ORDER (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, COM_CODE, "
            "PO_NO, WS_SERL, NAME_NO, SMP_NO, BODY_GUBUN)"
            " VALUES ('2024-03-01', 'M01', ?, 'D', 'C01', ?, 1, 1, ?, 'B')"),
        {serial, po, smp}));
    EXPECT_TRUE(raw->exec(
        QStringLiteral("INSERT INTO MK_JSTYLE (COM_CODE, PO_NO, STYLE_NO) VALUES ('C01', ?, ?)"),
        {po, QStringLiteral("ST-%1").arg(serial)}));
    // Codes come from the worksheet when it is added, otherwise from the sample request when that
    // is added. With neither, the order has no codes.
    if (fabric.worksheet) {
        EXPECT_TRUE(raw->exec(
            QStringLiteral(
                "INSERT INTO MK_WORKSHEET (COM_CODE, PO_NO, WS_SERL, WS_NAME, YARN_GUBUN, TG_CODE,"
                " TF_CODE, TFS_CODE) VALUES ('C01', ?, 1, 'Single Jersey', ?, ?, ?, ?)"),
            {po, fabric.yarn, fabric.tg, fabric.tf, fabric.tfs}));
    }
    if (fabric.sampleRequest) {
        EXPECT_TRUE(raw->exec(
            QStringLiteral(
                "INSERT INTO SMP_REQ (SMP_NO, BODY_GUBUN, SERL, TG_CODE, TF_CODE, TFS_CODE)"
                " VALUES (?, 'B', 1, ?, ?, ?)"),
            {smp, fabric.tg, fabric.tf, fabric.tfs}));
    }
    // The pattern row is built with arg instead of bound values, so the loop lengths go in as SQL
    // number literals. exec reports the SQL error if the insert fails.
    EXPECT_TRUE(
        exec(QStringLiteral(
                 "INSERT INTO MK_WS_PATTERN (COM_CODE, PO_NO, WS_SERL, NAME_NO, GUBUN_NAME, LL_F,"
                 " LL_B, LL_T) VALUES ('C01', '%1', 1, 1, 'Navy', %2, %3, %4)")
                 .arg(po, fabric.llF, fabric.llB, fabric.llT)));
    return serial;
}

void RollFixture::addRoll(const QString& roll, int fabric, const RollRow& row)
{
    // ORD_SERL takes the fabric's serial, which ties the roll to its order row. Weight, bad and
    // added kilograms are fixed, so the displayed figures are the same for every roll.
    EXPECT_TRUE(
        raw->exec(QStringLiteral("INSERT INTO MK_DAYMAKE (ROLL_NUM, JOB_DATE, MACH_CODE, ORD_SERL, "
                                 "DAY_GUBUN, LOT_NO, WEIGHT, BAD_KG, ADD_KG,"
                                 " CHULHA_STATUS, CHK_STATUS, NOTE) VALUES (?, '2024-03-01', "
                                 "'M01', ?, 'D', ?, 25, 1, 2, ?, ?, NULL)"),
                  {roll, fabric, row.lot, row.shipped, row.check}));
}

void RollFixture::addCheck(const QString& roll, const QString& date, const QString& truck,
                           const QString& worker)
{
    // The check row gets a fixed INS_DATE and CHULHA_CHK 'N'.
    EXPECT_TRUE(raw->exec(
        QStringLiteral(
            "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK,"
            " INS_DATE) VALUES (?, ?, ?, ?, 'N', '2024-03-06 09:00:00')"),
        {roll, date, truck, worker}));
}
