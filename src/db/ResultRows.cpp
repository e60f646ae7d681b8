/*
 * Keeps each cell as a form, offset and size into one shared byte buffer, and makes its text only
 * when field asks.
 */
#include "db/ResultRows.h"

#include "db/FieldText.h"

void ResultRows::clear()
{
    columns_ = 0;
    bytes_.clear();
    cells_.clear();
}

void ResultRows::setColumns(int columns)
{
    columns_ = columns;
}

void ResultRows::addCell(Kind kind, const char* utf8, qsizetype size)
{
    if (kind == Kind::Null || !utf8) {
        cells_.push_back({Form::Null, 0, 0});
        return;
    }
    // The offset is the buffer's length before this append: cells of 3 and 5 bytes sit at 0 and 3.
    cells_.push_back({Form(kind), qsizetype(bytes_.size()), size});
    bytes_.append(utf8, size_t(size));
}

QString ResultRows::field(qsizetype row, int column) const
{
    if (row < 0 || column < 0 || column >= columns_)
        return QString();
    // Cells lie row after row: with 3 columns, row 2, column 1 is cell 7; a row past the last
    // gives the empty text.
    const qsizetype index = row * columns_ + column;
    if (index >= qsizetype(cells_.size()))
        return QString();
    const Cell& cell = cells_[size_t(index)];
    const char* bytes = bytes_.data() + cell.offset;
    switch (cell.form) {
    case Form::Null:
        return QString();
    case Form::Number:
        return fieldtext::plainNumber(QString::fromLatin1(bytes, cell.size));
    case Form::DateTime:
        return fieldtext::normalisedDateTime(QString::fromUtf8(bytes, cell.size));
    case Form::Text:
        break;
    }
    return QString::fromUtf8(bytes, cell.size);
}
