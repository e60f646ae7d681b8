#pragma once

#include "report/ReportSheet.h"

#include <QByteArray>
#include <QPageLayout>

class QPagedPaintDevice;

// A sheet as an A4 PDF made with Qt's own PDF writer, in the station's faces
// (Latin, Vietnamese and Hangul): every page repeats the title and the
// header fields and carries its number; a table that runs over a page goes on
// under its column names again. Columns that would not fit the page are
// narrowed, the text columns first, and a cell cut short ends in an ellipsis.
// Needs a QGuiApplication (addStationFaces before it, for the station's faces).
QByteArray sheetPdf(const Sheet& sheet);

// The sheet's page (A4, portrait, its margins) and the resolution its drawing
// is measured in: a device it is painted on is set to both first.
QPageLayout sheetPageLayout();
int sheetResolution();

// Paints the sheet's pages on a device set up as above (a PDF writer, a
// printer): the same pages whatever the device. False when the device cannot
// be painted on.
bool paintSheet(QPagedPaintDevice& device, const Sheet& sheet);
