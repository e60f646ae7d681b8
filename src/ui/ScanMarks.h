#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// What a roll field shows of its last scan, readable from a distance and
// without telling red from green: a block in the mark's colour at the
// field's right end, inside the field, with a tick or a cross drawn in it,
// so nothing moves and nothing beside the field is covered. The roll number
// is left-aligned and never reaches the block (13 characters fill well under
// the field's width).
enum class ScanMark { None, Accepted, Refused };

// The first call on a field installs the event filter that paints the band:
// make it before the field's events are dispatched (an event filter installed
// in the middle of a key's dispatch sees that key again).
void setScanMark(QLineEdit* field, ScanMark mark);
ScanMark scanMark(const QLineEdit* field);

// A value label of a roll panel (a StationLabel) marked as differing from the
// other roll's: white text on a red band across the label's row, its place
// unchanged.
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
