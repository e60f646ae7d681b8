#pragma once

#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/EmbeddedConnection.h"
#include "db/PlantSchema.h"
#include "db/SqliteDialect.h"
#include "db/Statement.h"
#include "tests/support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A plant database file with the station's tables and the given statements run on it.
inline bool makePlantFile(const QString& path, const QStringList& statements = {})
{
    const SqliteFile file(path);
    bool ok = file.isOpen() && createPlantSchema(file.handle());
    for (const QString& sql : statements)
        ok = ok && file.exec(sql);
    return ok;
}

// Values from the screen that look like SQL, parameters or the dialect's
// words: each must be stored and found as itself.
inline QStringList valuesThatLookLikeSql()
{
    return {
        QStringLiteral("O'Brien"),
        QStringLiteral("''"),
        QStringLiteral("R1' OR '1'='1"),
        QStringLiteral("x'); DELETE FROM MK_CHK_ROLLNUM; --"),
        QStringLiteral("?"),
        QStringLiteral("?1"),
        QStringLiteral(":truck"),
        QStringLiteral("@truck"),
        QStringLiteral("$truck"),
        QStringLiteral("-- note"),
        QStringLiteral("/* open"),
        QStringLiteral("*/"),
        QStringLiteral("ISNULL(TRUCK_NO, '')"),
        QStringLiteral("GETDATE()"),
        QStringLiteral("a\r\nSET NOCOUNT ON\r\nb"),
        QStringLiteral("트럭 51가"),
        QStringLiteral("%"),
        QString(),
    };
}

// The ODBC connection string of a plant file through the SQLite3 ODBC
// driver, with the dialect's functions loaded into it.
inline QString sqliteOdbcString(const QString& path)
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1;LoadExt=%2;")
        .arg(path, QStringLiteral(ROLLCHECK_SQLITE_DIALECT_EXT));
}

// Rows that show every kind of value a column can hold.
inline QStringList valueKindRows()
{
    return {
        "INSERT INTO MK_DAYMAKE (ROLL_NUM, LOT_NO, WEIGHT, BAD_KG, ADD_KG, CHK_STATUS, NOTE) "
        "VALUES ('R1', ' L 1 ', 25, 0.3, 0, NULL, 'n')",
        "INSERT INTO MK_DAYMAKE (ROLL_NUM, LOT_NO, WEIGHT, BAD_KG, ADD_KG) VALUES ('R2', 'L2', "
        "30.5, 5.2, 1.25)",
        "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, INS_DATE) "
        "VALUES ('R1', '2024/03/01', '', '123', 'N', '2024-03-01T06:00:05.250')",
    };
}

// Opens an embedded session on a plant file and binds a query object to it.
inline ::testing::AssertionResult openEmbedded(DbSession& session, DbRecordset& rs,
                                               const QString& path)
{
    session.setServerName(QStringLiteral("sqlite"));
    session.setDatabaseName(path);
    if (const Result<> opened = session.Connect(); !opened)
        return ::testing::AssertionFailure() << opened.error().toStdString();
    rs.SetConnection(session.Connection());
    return ::testing::AssertionSuccess();
}

// Statements of the check table as the station's builders make them: one
// static shape each, the values from the screen.
inline Statement checkRow(const QString& roll, const QString& truck)
{
    static const StatementShape shape = {
        QStringLiteral("SET NOCOUNT ON\r\n"
                       "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                       "CHULHA_CHK, INS_DATE)\r\n"
                       "VALUES ("),
        QStringLiteral(", '2024/03/02', "),
        QStringLiteral(", '7', 'N', GETDATE()) "),
    };
    return Statement(shape, {roll, truck});
}

inline Statement truckQuery(const QString& roll)
{
    static const StatementShape shape = {
        QStringLiteral("SELECT TRUCK_NO FROM MK_CHK_ROLLNUM\r\nWHERE ROLL_NUM = "),
        QStringLiteral(" "),
    };
    return Statement(shape, {roll});
}

// How many descriptors of this process have the file open.
inline int openCopiesOf(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        n += QFile::symLinkTarget(fds.filePath(fd)) == file;
    return n;
}
