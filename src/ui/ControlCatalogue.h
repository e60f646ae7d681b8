#pragma once

#include <QString>
#include <span>

// The catalogue of the station window's controls: one row per control, in the
// order they are created (a later row lies in front of an earlier one in the
// same container). Places and sizes are in twips relative to the container.

enum class ControlKind {
    PictureBox,    // a box showing a picture at its own size from the top-left
    Panel,         // a 3-D panel (central panels and their inner panels)
    Label,         // a static or value label
    TouchLabel,    // a transparent area that reports clicks and double clicks
    TextBox,       // a one-line text box
    Button,        // a push button with a text caption
    PictureButton, // a push button whose legend is drawn in its picture
    Grid,          // the worker roster grid
    Line,          // a thin horizontal line
};

enum class Face { None, Gulim, GulimChe };
enum class Align { Left, Centre, Right };

// The picture a picture box or picture button shows.
enum class Picture {
    None,
    Background, // Picture1: the plant's tiled knit background
    IdlePage,   // Picture2: the idle panel's page
    Legend,     // a button legend, upper line / lower line
    Key,        // a keypad key: its legend drawn large
    ArrowLeft,  // green arrow pointing left (first page)
    ArrowRight, // green arrow pointing right (second page)
    BackArrow,  // the keypad's delete-one-character arrow
};

// Starting state.
enum class Start { Shown, Disabled, Hidden, HiddenDisabled };

struct ControlSpec {
    const char* name;
    int index; // array element, -1 for a single control
    ControlKind kind;
    const char* container; // object name of the container; "FRMFAC" is the window
    int left, top, width, height;
    const char* caption; // design caption or text (UTF-8)
    Face face;
    double points;
    bool bold;
    const char* fore; // "#RRGGBB" or nullptr for the default
    const char* back; // "#RRGGBB"; nullptr: transparent label / default button
    Align align;
    Picture picture;
    const char* legend; // picture legend, lines separated by '\n'
    Start start;

    // "NAME" or "NAME_i": the control's Qt object name.
    QString objectName() const;
};

std::span<const ControlSpec> controlCatalogue();
