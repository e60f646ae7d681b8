#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A fixture's own way into an SQLite file, past the station: statements run
// straight through SQLite, on a connection of the fixture's own (SqliteFile)
// or on the station's.

// Runs a statement with its values bound in order (an int or a double as a
// number, a null QVariant as NULL, anything else as text); without values
// the text may hold several statements.
inline ::testing::AssertionResult sqliteExec(sqlite3* handle, const QString& sql,
                                             const QVariantList& values = {})
{
    const QByteArray text = sql.toUtf8();
    if (values.isEmpty()) {
        if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << text.constData() << ": " << sqlite3_errmsg(handle);
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()))
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else
            rc = sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    const std::string error = sqlite3_errmsg(handle);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text.constData() << ": " << error;
}

// The rows of a query, each column as text: NULL as the empty text, a
// number in its shortest form (14, 12.5).
inline QList<QStringList> sqliteRows(sqlite3* handle, const QString& sql)
{
    QList<QStringList> rows;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << text.constData() << ": " << sqlite3_errmsg(handle);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                row << QString();
                break;
            case SQLITE_INTEGER:
                row << QString::number(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                row << QString::number(sqlite3_column_double(stmt, c), 'g',
                                       QLocale::FloatingPointShortest);
                break;
            default:
                row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                    sqlite3_column_bytes(stmt, c));
            }
        }
        rows << row;
    }
    if (rc != SQLITE_DONE)
        ADD_FAILURE() << text.constData() << ": " << sqlite3_errmsg(handle);
    sqlite3_finalize(stmt);
    return rows;
}

// An SQLite file on a connection of the fixture's own, made when missing;
// closed when the object goes.
class SqliteFile
{
public:
    explicit SqliteFile(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &handle_) != SQLITE_OK) {
            sqlite3_close(handle_);
            handle_ = nullptr;
        }
    }
    ~SqliteFile() { sqlite3_close(handle_); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    sqlite3* handle() const { return handle_; }
    ::testing::AssertionResult exec(const QString& sql, const QVariantList& values = {}) const
    {
        return sqliteExec(handle_, sql, values);
    }
    QList<QStringList> rows(const QString& sql) const { return sqliteRows(handle_, sql); }

private:
    sqlite3* handle_ = nullptr;
};
