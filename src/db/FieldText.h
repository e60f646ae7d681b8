#pragma once

#include <QString>

// The one text form of a column value, the same on both engines:
//  - NULL: the empty text;
//  - date-time: "yyyy-MM-dd HH:mm:ss" (a date alone: "yyyy-MM-dd", a time alone: "HH:mm:ss");
//  - integer: plain decimal digits with a leading '-' when negative;
//  - decimal numbers: the database's own plain decimal text (SQL Server's
//    "25.30" for a DECIMAL(10,2), SQLite's "12.5", "12.0"), never an exponent;
//  - text: unchanged, blanks kept.
// The callers convert dates and numbers back with their own conversions.
namespace fieldtext
{

inline constexpr auto DateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A double as plain decimal text: up to 15 significant digits, no exponent,
// no trailing zeros beyond what is needed ("12.5", "0.1", "100").
QString fromDouble(double value);

// A number text given with an exponent ("1.0e+20") rewritten as plain decimal;
// any other text unchanged.
QString plainNumber(const QString& text);

// A date-time text in one of the ISO forms ("yyyy-MM-ddTHH:mm:ss", fractions
// of a second, a date alone) in the agreed form; any other text unchanged.
QString normalisedDateTime(const QString& text);

} // namespace fieldtext
