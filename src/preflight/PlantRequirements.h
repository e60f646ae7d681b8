#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the station needs of the plant's database: every table its
// statements read or write, with the columns they name. A plant server that
// lacks one of them refuses the statement that names it, at the first roll
// or worker that reaches it.
struct PlantTable {
    QString name;
    QStringList columns;
    QString usedFor; // what the station does with it, in the administrator's words
};

const QList<PlantTable>& stationTables();

// The check table and the index that keeps a roll from being recorded twice.
inline constexpr char CheckTableName[] = "MK_CHK_ROLLNUM";
inline constexpr char RollNumberIndexStatement[] =
    "CREATE UNIQUE INDEX UX_MK_CHK_ROLLNUM_ROLL_NUM ON MK_CHK_ROLLNUM (ROLL_NUM)";
