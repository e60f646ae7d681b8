// A result's cells keep the engine's bytes and become text when read.
#include "db/ResultRows.h"

#include <gtest/gtest.h>

namespace
{

TEST(ResultRows, CellsBecomeTheAgreedTextWhenRead)
{
    using Kind = ResultRows::Kind;
    ResultRows rows;
    // With three columns, cells fill row by row, so the six cells added make two rows.
    rows.setColumns(3);
    const QByteArray name = QStringLiteral("Nguyễn Văn An").toUtf8();
    rows.addCell(Kind::Text, name.constData(), name.size());
    // The number cell is stored as "1e+20" and reads as its full integer digits.
    rows.addCell(Kind::Number, "1e+20", 5);
    // When read, the 'T' becomes a space and the fractional seconds are dropped.
    rows.addCell(Kind::DateTime, "2024-03-01T06:00:05.250", 23);
    // A Null cell reads as a null QString, unlike the empty Text cell added after it.
    rows.addCell(Kind::Null);
    rows.addCell(Kind::Text, "", 0);
    rows.addCell(Kind::Text, "25.30", 5);

    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.field(0, 0), QStringLiteral("Nguyễn Văn An"));
    EXPECT_EQ(rows.field(0, 1), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(rows.field(0, 2), QStringLiteral("2024-03-01 06:00:05"));
    EXPECT_TRUE(rows.field(1, 0).isNull());
    EXPECT_TRUE(rows.field(1, 1).isEmpty());
    EXPECT_EQ(rows.field(1, 2), QStringLiteral("25.30"));
    // Outside the rows and columns: the empty text.
    for (const auto& [row, column] : {std::pair{-1, 0}, {0, -1}, {0, 3}, {2, 0}})
        EXPECT_TRUE(rows.field(row, column).isEmpty()) << row << ", " << column;

    // clear drops every row, and reads afterwards fall outside, giving the empty text.
    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(rows.field(0, 0).isEmpty());
}

} // namespace
