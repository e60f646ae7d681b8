#pragma once

#include <QString>

// The one way a value from the screen enters a statement's text: the value as
// it goes between the single quotes of a text literal, every single quote
// doubled. T-SQL and SQLite both read '' inside a literal as one quote and
// nothing else as its end, so no value can end the literal early or change
// the statement's meaning. Lookalike quotes (U+2018, U+2019, U+02BC, U+FF07)
// are ordinary characters to both engines' parsers and pass unchanged.
QString sqlQuoted(const QString& value);
