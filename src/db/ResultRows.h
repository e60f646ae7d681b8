#pragma once

#include <QString>
#include <string>
#include <vector>

// The rows of a result as the engine gave them, made into the agreed text
// form (db/FieldText.h) when a field is read. A result is a few buffers
// rather than a text per cell and a list per row: the station reads most
// cells once or not at all (a roster of 41 workers reads two of its three
// columns), and a cell's text is made then.
class ResultRows
{
public:
    // What an embedded engine's cell holds, and so how its text is made.
    enum class Kind : quint8 {
        Null,     // the empty text
        Text,     // UTF-8 text, unchanged
        DateTime, // text of a date-time column, in the one date-time form
        Number,   // the engine's decimal text of a REAL, without an exponent
    };

    void clear();
    // The number of columns; set before the first cell.
    void setColumns(int columns);
    int columns() const { return columns_; }
    qsizetype rowCount() const { return columns_ > 0 ? qsizetype(cells_.size()) / columns_ : 0; }

    // Cells go in row by row, every row with all its columns.
    void addCell(Kind kind, const char* utf8 = nullptr, qsizetype size = 0);

    // The text of a cell; the empty text outside the rows and columns.
    QString field(qsizetype row, int column) const;

private:
    enum class Form : quint8 { Null, Text, DateTime, Number };
    struct Cell {
        Form form;
        qsizetype offset; // into bytes_
        qsizetype size;
    };

    int columns_ = 0;
    std::string bytes_;       // plain containers: a roster of 41 workers adds
    std::vector<Cell> cells_; // 123 cells, each append inlined
};
