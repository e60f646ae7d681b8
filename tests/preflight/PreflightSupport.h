/*
 * Helpers for preflight tests. CheckLines collects what a PlantCheck reports, through the callback
 * its report() returns, and then answers with the failed items, the joined text, or the line for
 * one item. runOnFile applies statements to an SQLite file as a single transaction. contentDigest
 * hashes a file's schema and rows, read-only, so two files can be compared by digest.
 */
#pragma once

#include "preflight/PlantCheck.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

// The lines of a check, kept for the test to read.
struct CheckLines {
    std::vector<CheckLine> lines;
    PlantCheck::Report report()
    {
        // The lambda captures this, so the CheckLines must outlive every call of the returned
        // report.
        return [this](const CheckLine& line) { lines.push_back(line); };
    }
    QStringList failedItems() const
    {
        QStringList items;
        for (const CheckLine& line : lines)
            if (!line.ok)
                items << line.item;
        return items;
    }
    QString text() const
    {
        QStringList all;
        for (const CheckLine& line : lines)
            all << checkLineText(line);
        return all.join(u'\n');
    }
    // Returns the first line with the item, or nullptr if there is none; the pointer is valid only
    // while lines is not resized.
    const CheckLine* find(const QString& item) const
    {
        for (const CheckLine& line : lines)
            if (line.item == item)
                return &line;
        return nullptr;
    }
};

// Runs statements on an SQLite file (made when missing) in one transaction;
// fails with the first statement the engine refuses.
inline ::testing::AssertionResult runOnFile(const QString& path, QStringList statements)
{
    // The BEGIN/COMMIT wrapper makes the batch all-or-nothing; an early return closes the
    // connection before COMMIT runs.
    statements.prepend(QStringLiteral("BEGIN"));
    statements.append(QStringLiteral("COMMIT"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    for (const QString& sql : statements)
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string error = sqlite3_errmsg(db);
            sqlite3_close(db);
            return ::testing::AssertionFailure() << sql.toStdString() << ": " << error;
        }
    sqlite3_close(db);
    return ::testing::AssertionSuccess();
}

// Every table's rows and the schema of an SQLite file: equal digests, equal content.
inline QByteArray contentDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    const auto rows = [&](const QByteArray& sql) {
        sqlite3_stmt* stmt = nullptr;
        // If prepare fails, stmt stays null, so the loop reads nothing and the query yields an
        // empty list.
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        QList<QByteArray> out;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // SQL NULL becomes "<null>", so it hashes differently from an empty string.
                out << (text ? QByteArray(text) : QByteArray("<null>"));
            }
        sqlite3_finalize(stmt);
        return out;
    };
    // Ordering by name keeps the digest independent of the order in sqlite_master.
    for (const QByteArray& schema : rows("SELECT name || ':' || IFNULL(sql, '') FROM "
                                         "sqlite_master ORDER BY name"))
        hash.addData(schema + '\n');
    for (const QByteArray& table :
         rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        for (const QByteArray& cell : rows("SELECT * FROM \"" + table + "\" ORDER BY rowid"))
            hash.addData(cell + '\x1f');
    sqlite3_close(db);
    return hash.result().toHex();
}
