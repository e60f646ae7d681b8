#pragma once

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTimer;
struct ControlSpec;

// The station's 3-D panel (SP1, SPWORKER, SP2, SPFAB_MERGE and their inner
// panels). A touch on the panel itself (not on a control inside it) is a click.
class Panel : public QFrame
{
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A label that reports clicks and double clicks (LBL, the touch labels).
class TouchLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TouchLabel(QWidget* parent = nullptr);
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The worker roster grid SS2. Columns and rows are numbered as the plant's
// rules number them: column 0 and row 0 are the headers and hold no worker,
// cells are 1-based.
class RosterGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit RosterGrid(QWidget* parent = nullptr);
    ~RosterGrid() override;

    void setMaxRows(int rows); // rows 1..rows
    int maxRows() const;
    void setRowHeightUnits(int row, int units); // the grid's row-height unit
    void setCellText(int col, int row, const QString& text);
    void clearCells(); // every cell empty, the rows kept
    QString cellText(int col, int row) const;
    void setColumnHidden(int col, bool hidden);
    void setFirstVisibleColumn(int col); // page 1: 1, page 2: 9
    int firstVisibleColumn() const;
    void setActiveCell(int col, int row); // (0, 0) marks no worker
    int activeCol() const;
    int activeRow() const;
    void suspendRepaint();
    void resumeRepaint();
    bool repaintSuspended() const;
signals:
    void cellTouched(int col, int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Cell;
    void applyPage();
    void makeCells(int fromRow);                 // items for the rows from fromRow (0-based) on
    qsizetype cellIndex(int col, int row) const; // -1 outside the grid
    void cellsChanged(int fromRow, int fromCol, int toRow, int toCol);

    QList<bool> hiddenColumns_; // by column 1..16 at index col - 1
    QList<QString> texts_;      // the cells' texts, by (row - 1) * columns + col - 1
    int firstVisible_ = 1;
    int activeCol_ = 0;
    int activeRow_ = 0;
};

// The station window FRMFAC: every control of the screen, built from one
// catalogue, with its given name (arrays as NAME_i, also the Qt object name),
// place, size, caption, font, colour, picture and starting state. The plant's
// state that lives in the controls (captions, texts, enabled and visible flags,
// button colours) is read and written here by the handlers; the form itself has
// no plant logic.
class StationForm : public QWidget
{
    Q_OBJECT
public:
    // Whole: every control is built with the form. ScreenFirst: the roster
    // grid, which the first screen does not show and which costs as much to
    // build as a tenth of the way to the first frame, is left for
    // buildDeferred(); an accessor that reaches it builds it first.
    enum class Build { Whole, ScreenFirst };

    explicit StationForm(QWidget* parent = nullptr, Build build = Build::Whole);
    ~StationForm() override;

    // Builds the controls a ScreenFirst form left out, each in its place of
    // the stacking and focus order as if built with the form; nothing when
    // there are none.
    void buildDeferred();

    // Shows the window as the station's screen: full screen at the origin,
    // 1024 x 768, also under the offscreen platform and Xvfb.
    void showStation();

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

signals:
    // A touch on a cell of the roster grid SS2 (see RosterGrid::cellTouched).
    void rosterCellTouched(int col, int row);

private:
    void addControl(const ControlSpec& entry, QWidget* w);

    QHash<QString, QWidget*> controls_;
    // Catalogue rows a ScreenFirst form has not built yet.
    std::vector<const ControlSpec*> deferred_;
    // Catalogue name -> controls by array index + 1 (slot 0: a single control).
    std::unordered_map<std::string_view, std::vector<QWidget*>> byName_;
    QTimer* timer1_ = nullptr;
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
