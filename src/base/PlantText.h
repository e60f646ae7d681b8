#pragma once

#include <QString>

// The plant's rules trim blanks (the space character) only: a tab or a line
// break inside a roll number, a name or a setting stays.
QString trimSpaces(const QString& text);
QString trimTrailingSpaces(const QString& text);
