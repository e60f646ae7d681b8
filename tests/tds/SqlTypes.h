#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// SQL Server's types of the plant's columns, as schema/plant-sqlserver.sql
// declares them, and the types of the expressions the station selects.
struct SqlType {
    enum Kind : quint8 {
        Unknown,
        Bit,
        Int,
        BigInt,
        Float,
        Numeric,
        VarChar,
        NVarChar,
        DateTime,
        VarBinary,
    };
    Kind kind = Unknown;
    int length = 0; // characters of a (n)varchar, bytes of a varbinary; -1 for max
    int precision = 0;
    int scale = 0;

    bool known() const { return kind != Unknown; }
    bool isText() const { return kind == VarChar || kind == NVarChar; }
    bool isExact() const { return kind == Int || kind == BigInt || kind == Bit || kind == Numeric; }
    // As T-SQL writes it: "varchar(20)", "numeric(9,2)", "datetime".
    QString text() const;

    static SqlType of(Kind kind, int length = 0) { return {kind, length, 0, 0}; }
    static SqlType numeric(int precision, int scale);
    // A T-SQL type name with its size; nothing for a type not served here.
    static std::optional<SqlType> parse(const QString& declaration);
};

// A unique key of a table: what a duplicate is reported against.
struct UniqueKey {
    enum Kind { PrimaryKey, Constraint, Index };
    QString table;
    QStringList columns; // upper case, in order
    QString name;
    Kind kind = Index;
};

// The tables of a CREATE TABLE script: every column's type, and the unique
// keys (PRIMARY KEY and UNIQUE constraints, CREATE UNIQUE INDEX).
class PlantTypes
{
public:
    // False, with the reason, when a statement cannot be read.
    bool parse(const QString& script, QString* error);
    // Adds one column (the server's own catalogue views).
    void add(const QString& table, const QString& column, const SqlType& type);

    std::optional<SqlType> column(const QString& table, const QString& column) const;
    bool hasTable(const QString& table) const;
    const UniqueKey* uniqueKey(const QString& table, const QStringList& columns) const;

private:
    QHash<QString, QHash<QString, SqlType>> tables_; // upper-case names
    QVector<UniqueKey> keys_;
};

// A table name as the catalogue keys it: upper case, without brackets and
// without a "dbo." owner.
QString tableKey(const QString& name);
