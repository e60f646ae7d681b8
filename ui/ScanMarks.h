#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// What a roll field shows of its last scan, readable from a distance and
// without telling red from green: the field's colour and a sign painted at
// its right end (a tick or a cross), inside the field, so nothing moves and
// nothing beside it is covered. The roll number is left-aligned and never
// reaches the sign (13 characters fill well under the field's width).
enum class ScanMark { None, Accepted, Refused };

void setScanMark(QLineEdit* field, ScanMark mark);
ScanMark scanMark(const QLineEdit* field);

// A value label of a roll panel marked as differing from the other roll's:
// white text on a red band across the label's row, its place unchanged.
void setValueDiffers(QLabel* value, bool differs);
bool valueDiffers(const QLabel* value);

// A short note on a roll panel (SPSTD, SP_MRG) for what differs but has no
// row of its own on the screen (the codes, the loop lengths): white on red,
// right of the value rows and below the OK and Cancel buttons, where the
// panel is empty. An empty text hides it.
void setDifferenceNote(QWidget* rollPanel, const QString& text);
QString differenceNote(const QWidget* rollPanel);

// The colours, for tests that read them off the screen.
inline constexpr unsigned kAcceptedRgb =
    0x00B050; // a strong green, darker than the red's white text
inline constexpr unsigned kRefusedRgb = 0xD00000;
