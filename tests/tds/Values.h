#pragma once

#include "SqlTypes.h"
#include "TdsWire.h"

#include <QJsonValue>
#include <vector>

// Values between SQLite and the wire: a cell SQLite gave, written as a
// SQL Server type; a parameter FreeTDS sent, bound into SQLite.
namespace values
{

// The collation of every varchar: Korean_Wansung_CI_AS (locale 0x412, case,
// kana and width insensitive), sort id 0.
inline constexpr char PlantCollation[5] = {0x12, 0x04, char(0xd0), 0x00, 0x00};

// One value of SQLite's, or one parameter's value made ready for SQLite.
struct Cell {
    enum Kind : quint8 { Null, Integer, Real, Text, Blob } kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 text or blob
};

// A result column: its name and the type it travels as.
struct Column {
    QString name;
    SqlType type;
};

// The type a column takes when nothing else tells: from its values, as
// SQL Server would type a literal of each.
SqlType typeOfValues(const std::vector<Cell>& cells, int column, int columns);

// Whether every value of the column converts to the type; a column whose
// values do not is sent as text rather than with a made-up value.
bool valuesFit(const SqlType& type, const std::vector<Cell>& cells, int column, int columns);
// Widens a declared (n)varchar or numeric so that every value fits.
SqlType widenedFor(SqlType type, const std::vector<Cell>& cells, int column, int columns);

// COLMETADATA for the columns, then a ROW token per row of cells, as the
// tokens' version writes them (collations from TDS 7.1; max types from 7.2,
// text, ntext and image before).
void writeColumns(tds::Tokens& out, const std::vector<Column>& columns);
void writeRows(tds::Tokens& out, const std::vector<Column>& columns,
               const std::vector<Cell>& cells);
// A RETURNVALUE token of an int output parameter (a prepared handle).
void writeReturnInt(tds::Tokens& out, int ordinal, const QString& name, qint32 value);

// A parameter of an RPC call, as the session's version writes it.
struct Param {
    QString name; // "@P1", or empty for a parameter passed by position
    quint8 status = 0;
    QString type;    // as declared on the wire: "varchar", "nvarchar", "int", ...
    int size = 0;    // the type's maximum length in bytes as sent
    Cell value;      // for SQLite
    QJsonValue json; // for the record
};

// Reads one parameter (name, status, TYPE_INFO, value); false when the
// message ends early or holds a type not read here.
bool readParam(tds::Cursor& in, Param& param, tds::Version version);

// A datetime text of SQLite's ("2024-03-05 10:00:00[.123]") as SQL Server's
// days since 1900 and three-hundredths of a second.
bool dateTimeTicks(const QByteArray& text, qint32& days, quint32& ticks);

} // namespace values
