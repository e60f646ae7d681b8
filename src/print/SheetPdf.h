#pragma once

#include "report/ReportSheet.h"

#include <QByteArray>

// A sheet as an A4 PDF made with Qt's own PDF writer, in the station's faces
// (Latin, Vietnamese and Hangul): every page repeats the title and the
// header fields and carries its number; a table that runs over a page goes on
// under its column names again. Columns that would not fit the page are
// narrowed, the text columns first, and a cell cut short ends in an ellipsis.
// Needs a QGuiApplication (addStationFaces before it, for the station's faces).
QByteArray sheetPdf(const Sheet& sheet);
