/*
 * Builds the plant file that each ReportPlant test starts from. reportPlantRows gives the insert
 * statements, and makeReportPlantFile puts a drop and a recreate of MK_DAYMAKE in front of them
 * before handing everything to makePlantFile. SetUp builds a fresh file in the test's own
 * temporary directory and only then opens the session on it. exec and scalar work on that same
 * path through their own SQLite connections, outside the session, so both depend on SetUp having
 * set path first.
 */
#include "ReportFixture.h"

#include "tests/db/DbTestSupport.h"

#include <sqlite3.h>

// The rows are linked on purpose. R005's ORD_SERL 9 matches no MK_DAY_ORDER row. R006 is checked
// but has no MK_DAYMAKE row. 'R009 ' only meets 'R009' where the comparison uses the RTRIM
// collation of the recreated ROLL_NUM.
QStringList reportPlantRows()
{
    // The check rows are inserted out of time order, with R003 first and R002 before R001, so a
    // sheet's check order cannot come from insertion order. Truck 12 on 2024/03/01 weighs 30 +
    // 24.75 + 25.3 = 80.05 kg, because R004 and R006 add nothing.
    return {
        "INSERT INTO TSL15 VALUES ('C1', 'HANSOL VINA'), ('C2', '한세 베트남'), "
        "('C3', 'Công ty Dệt, \"Sài Gòn\"')",
        "INSERT INTO MK_DAY_ORDER (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, COM_CODE, PO_NO, "
        "WS_SERL, NAME_NO, SMP_NO, BODY_GUBUN) VALUES "
        "('20240301', 'M1', 1, 'D', 'C1', 'PO1', 1, 1, 'S1', 'B'), "
        "('20240301', 'M1', 2, 'D', 'C2', 'PO2', 1, 1, 'S2', 'B'), "
        "('20240301', 'M1', 3, 'D', 'C3', 'PO3', 1, 1, 'S3', 'B')",
        "INSERT INTO MK_JSTYLE VALUES ('C1', 'PO1', 'ST-1'), ('C2', 'PO2', 'ST-2'), "
        "('C3', 'PO3', 'ST-3')",
        "INSERT INTO MK_WORKSHEET VALUES "
        "('C1', 'PO1', 1, 'CM30 SINGLE JERSEY', 'CM30', 'TG01', 'TF01', 'TFS01'), "
        "('C2', 'PO2', 1, 'Vải thun cotton', 'CD40', 'TG02', 'TF02', 'TFS02'), "
        "('C3', 'PO3', 1, 'RIB 2x2', 'PE75', 'TG03', 'TF03', 'TFS03')",
        "INSERT INTO MK_WS_PATTERN VALUES ('C1', 'PO1', 1, 1, 'COMBO 1', 12.5, 13, 0), "
        "('C2', 'PO2', 1, 1, '배색 2', 11, 11.5, 0), ('C3', 'PO3', 1, 1, 'COMBO 3', 10, 10, 0)",
        "INSERT INTO MK_DAYMAKE (ROLL_NUM, JOB_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, LOT_NO, "
        "WEIGHT, BAD_KG, ADD_KG, CHULHA_STATUS, CHK_STATUS) VALUES "
        "('R001', '20240301', 'M1', 1, 'D', 'L1', 25.3, 0, 0, 'N', 'Y'), "
        "('R002', '20240301', 'M1', 1, 'D', 'L1', 24.75, 0, 0, 'N', 'Y'), "
        "('R003', '20240301', 'M1', 2, 'D', 'L2', 30, 0, 0, 'N', 'Y'), "
        "('R004', '20240301', 'M1', 3, 'D', 'L2', NULL, 0, 0, 'N', 'Y'), "
        "('R005', '20240301', 'M1', 9, 'D', 'L3', 20.1, 0, 0, 'N', 'Y'), "
        "('R007', '20240301', 'M1', 2, 'D', 'L2', 19.9, 0, 0, 'N', 'Y'), "
        "('R008', '20240301', 'M1', 1, 'D', 'L1', 21, 0, 0, 'N', 'Y'), "
        "('R009', '20240301', 'M1', 1, 'D', 'L1', 10, 0, 0, 'N', 'Y')",
        "INSERT INTO TCFUSER VALUES ('52001', '김민준', '2052', '0'), "
        "('52002', '  Nguyễn Văn An ', '2052', '0')",
        "INSERT INTO MK_CHK_ROLLNUM VALUES "
        "('R003', '2024/03/01', '12', '52001', 'N', '2024-03-01 06:00:00'), "
        "('R002', '2024/03/01', '12', '52001', 'N', '2024-03-01 13:59:59'), "
        "('R001', '2024/03/01', '12', '52001', 'N', '2024-03-01 13:59:59'), "
        "('R004', '2024/03/01', '12', '52002', 'N', '2024-03-01 14:00:00'), "
        "('R006', '2024/03/01', '12', '52002', 'N', '2024-03-01 22:00:00'), "
        "('R005', '2024/03/01', '7', '52002', 'N', '2024-03-02 05:59:00'), "
        "('R007', '2024/03/01', '7', '99999', 'N', NULL), "
        "('R009 ', '2024/03/01', '7', '99999', 'N', '2024-03-01 05:00:00'), "
        "('R008', '2024/02/29', '12', '52001', 'N', '2024-02-29 10:00:00')",
    };
}

// The drop and create come before the caller's statements, so the fixture's rows land in the
// recreated table. The unique index keeps one production row per roll number.
bool makeReportPlantFile(const QString& path, const QStringList& statements)
{
    // The plant's server may hold a roll without a weight or without its
    // added kg; the embedded schema says NOT NULL, so the fixture's table is
    // made without it.
    QStringList all = {
        "DROP TABLE MK_DAYMAKE",
        "CREATE TABLE MK_DAYMAKE (ROLL_NUM TEXT NOT NULL COLLATE RTRIM, JOB_DATE TEXT COLLATE "
        "RTRIM, MACH_CODE TEXT COLLATE RTRIM, ORD_SERL INTEGER, DAY_GUBUN TEXT COLLATE RTRIM, "
        "LOT_NO TEXT, WEIGHT NUMERIC, BAD_KG NUMERIC NOT NULL DEFAULT 0, ADD_KG NUMERIC "
        "DEFAULT 0, CHULHA_STATUS TEXT, CHK_STATUS TEXT, NOTE TEXT)",
        "CREATE UNIQUE INDEX PK_MK_DAYMAKE ON MK_DAYMAKE (ROLL_NUM)",
    };
    // The order matters: if the drop ran after any insert into MK_DAYMAKE, those rows would be
    // lost with the old table.
    return makePlantFile(path, all + statements);
}

void ReportPlant::SetUp()
{
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(dir.isValid());
    // Each test gets its own directory, and the file goes when the directory does, so changes made
    // by exec never reach another test.
    path = dir.filePath(QStringLiteral("plant.db"));
    ASSERT_TRUE(makeReportPlantFile(path, reportPlantRows()));
    ASSERT_TRUE(openEmbedded(session, rs, path));
}

// Every statement runs even after an earlier one fails. The error text is read right after the
// failing call, before the next statement can replace it.
void ReportPlant::exec(const QStringList& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& sql : statements)
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db) << " in " << sql.toStdString();
    sqlite3_close(db);
}

// Opens the file read-only. It returns an empty string when the open, the prepare or the step
// fails, when there is no row, and when the first column is NULL. A count therefore comes back as
// text such as "9".
QString ReportPlant::scalar(const QString& sql) const
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // sqlite3_finalize and sqlite3_close both accept a null handle, so this cleanup holds on
        // every path.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}
