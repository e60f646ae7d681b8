#pragma once

#include "ui/RosterGrid.h"
#include "ui/StationWidgets.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTimer;
struct ControlSpec;

// The station window FRMFAC: every control of the screen, built from one
// catalogue, with its given name (arrays as NAME_i, also the Qt object name),
// place, size, caption, font, colour, picture and starting state. It shows
// the station's state (load/StationState) as the handlers write it: captions,
// enabled and visible flags, button colours; they never read it back. What
// the operator types (the truck number, the roll fields, the password) is
// read from the text boxes. The form itself has no plant logic.
class StationForm : public QWidget
{
    Q_OBJECT
public:
    // Whole: every control is built with the form. ScreenFirst: what the
    // first screen does not show is left for buildDeferred(): the roster
    // grid (as costly to build as a tenth of the way to the first frame) and
    // the controls inside the panels hidden at start (the worker, password
    // and checking panels, about ninety controls, their text boxes laying
    // out text in faces the first screen never uses); the panels themselves
    // are built, to be placed. An accessor that reaches a control not built
    // yet builds them all first.
    enum class Build { Whole, ScreenFirst };

    // The screen the station is laid out for, in pixels.
    static constexpr QSize kLayoutSize{1024, 768};

    explicit StationForm(QWidget* parent = nullptr, Build build = Build::Whole);
    ~StationForm() override;

    // Builds the controls a ScreenFirst form left out, each in its place of
    // the stacking and focus order as if built with the form; nothing when
    // there are none.
    void buildDeferred();
    bool hasDeferredControls() const { return !deferred_.empty(); }

    // Shows the window as the station's screen: full screen at the origin,
    // at least 1024 x 768, also under the offscreen platform and Xvfb.
    void showStation();

    // The 1024 x 768 area the screen is laid out in, centred in the window:
    // the container of the window's own controls (Picture1, Picture4).
    QWidget* clientArea() const { return clientArea_; }

    // Any control by catalogue name and array index (-1 for a single control);
    // nullptr when there is none.
    QWidget* control(const QString& name, int index = -1) const;

    // Main areas and panels.
    QWidget* Picture1() const;
    QWidget* Picture4() const;
    Panel* SP1() const;
    Panel* SPWORKER() const;
    Panel* SP2() const;
    Panel* SPFAB_MERGE() const;

    // Top bar.
    QLabel* LBLDATE1() const;
    QLabel* LBLDN() const;
    TouchLabel* LBL() const;
    QPushButton* BTN_S(int index) const; // 1..4
    QLabel* LBLDATE() const;             // hidden: the check date

    // Worker panel.
    QPushButton* cmdMOVE(int index) const; // 0 forward, 1 back
    QLabel* lblEMP_PAGE() const;
    QPushButton* BTNCLOSE() const;
    RosterGrid* SS2() const;
    QPushButton* cmdWORKER_TEAM(int index) const; // 1..4, never shown

    // Password panel.
    QLineEdit* TXTPW() const;
    QPushButton* cmdEXIT() const;

    // Checking panel.
    QPushButton* LBLWORKER() const;
    QLineEdit* TXTTRUCK_NO() const;
    QLabel* LBLROLL1() const;
    // The note that the last load's sheet was not printed.
    QLabel* LBL_PRINT_NOTE() const;
    QLabel* LBLWORK_CODE() const;               // hidden: the chosen worker's code
    QLineEdit* TXTMEG_BARCODE(int index) const; // 0 base roll, 1 merge roll
    QPushButton* CmdMer_OK() const;
    QPushButton* CmdMer_Cancel() const;
    QLabel* LBLSTD(int index) const;
    QLabel* LBLMRG(int index) const;
    QLabel* LblLL_F(int index) const;
    QLabel* LblLL_B(int index) const;
    QLabel* LblLL_T(int index) const;
    QLabel* Rev_barcode() const;

    // Keypad strip.
    QPushButton* BTN_STR(int index) const; // 0..26
    QPushButton* BTN_NUM(int index) const; // 0..12

    // Timer1: 500 ms, created stopped; the station starts it.
    QTimer* Timer1() const;

    // Panel operations. A panel shown comes in front of every visible panel;
    // showing a visible panel changes nothing; hiding uncovers what lies beneath.
    void showPanel(Panel* panel);
    void hidePanel(Panel* panel);
    bool isPanelVisible(const Panel* panel) const;
    void movePanel(Panel* panel, int leftTwips, int topTwips);

    // Start-up placement: panels moved to their working places, the idle panel
    // shown, and LBLDATE given its first caption (the caller's work date in
    // the clock's caption form, "2024 / 03 / 07").
    void placePanelsAtStartup(const QString& dateCaption);

    // The same by catalogue name and array index (-1 for a single control),
    // without building the object name: for the handlers' accessors.
    QWidget* controlByName(std::string_view name, int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // A touch on a cell of the roster grid SS2 (see RosterGrid::cellTouched).
    void rosterCellTouched(int col, int row);
    // buildDeferred() has built the controls left out: they can be wired.
    void deferredControlsBuilt();

private:
    void addControl(const ControlSpec& entry, QWidget* w);
    QWidget* containerOf(const ControlSpec& entry) const;
    // The text boxes' limits and modes and the opaque marks, once every
    // control but the grid is built.
    void finishControls();

    QHash<QString, QWidget*> controls_;
    // Catalogue rows a ScreenFirst form has not built yet.
    std::vector<const ControlSpec*> deferred_;
    // Catalogue name -> controls by array index + 1 (slot 0: a single control).
    std::unordered_map<std::string_view, std::vector<QWidget*>> byName_;
    QTimer* timer1_ = nullptr;
    QWidget* clientArea_ = nullptr;
    bool finished_ = false;
};

// Twips to pixels on the station's screen.
constexpr int twips(int t)
{
    return t / 15;
}

// Background colour as the plant's rules compare it: R + 256·G + 65536·B.
quint32 backColorValue(const QWidget* widget);
void setBackColor(QWidget* widget, quint32 value);

// The team-group selection colours.
inline constexpr quint32 kSelectedColor = 5612198; // #A6A255
inline constexpr quint32 kNormalColor = 15129049;  // #D9D9E6
