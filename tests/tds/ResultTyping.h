#pragma once

#include "SqlTypes.h"

#include <optional>
#include <vector>

// What SQL Server would call the columns of a SELECT: for each item of the
// select list its name (the alias, the column's own name, or none for an
// expression) and its type, as far as the text tells: columns by their
// table's declared type, GETDATE() datetime, COUNT(*) int, ISNULL(a, b) the
// type of a, arithmetic of numerics by SQL Server's precision and scale
// rules, literals by their kind.
struct ColumnGuess {
    QString name;
    std::optional<SqlType> type; // none when the text does not tell
};

// One guess per select-list item; empty when the list cannot be read item by
// item (a *, or no SELECT at the head of the statement).
std::vector<ColumnGuess> guessSelectList(const QString& statement, const PlantTypes& types);
