#pragma once

#include "ui/ControlCatalogue.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

class QPainter;

// The station's faces (faces/StationFaces.h): Noto Sans CJK KR stands in for
// 굴림 (Gulim) and Noto Sans Mono CJK KR for 굴림체 (GulimChe); both carry
// Hangul and the Vietnamese letters in one face.
QFont stationFont(Face face, double points, bool bold);

// The raised bevel of the station's 3-D panels round rect, width pixels wide
// (rect more than twice as wide and high): the top and left edges in the
// face's light shade, the bottom and right in its dark one, stepped where
// they meet; the pixels of Qt's qDrawShadePanel, filled as rectangles:
// stroked as lines, the first screen's two panels cost the painter a million
// instructions.
void drawPanelBevel(QPainter& painter, const QRect& rect, const QColor& face, int width);

// A button's classic two-pixel 3-D bevel round rect, in shades of its face;
// a pressed button's sinks.
void drawButtonBevel(QPainter& painter, const QRect& rect, const QColor& face, bool down);

// Text as the screen shows it: a CR LF pair (as the roster's two-line worker
// text holds it) breaks the line.
QString screenText(const QString& text);

// Draws lines of text (screenText) centred vertically by their glyphs rather
// than by the face's line box: Noto's line box is far taller than the boxes
// the layout gives, while the glyphs themselves fit. The labels and buttons
// place their captions so.
void drawBoxText(QPainter& p, const QRect& box, const QString& text, Qt::Alignment align);

// A 3-D push button in the station's style. It shows either its caption or,
// for picture buttons, a picture drawn from its legend; a picture button has
// no caption. The background colour is the
// palette's Button colour, which setBackColor sets.
class StationButton : public QPushButton
{
    Q_OBJECT
public:
    explicit StationButton(Picture picture, QWidget* parent = nullptr);
    Picture picture() const { return picture_; }
    // The picture's legend: lines separated by '\n', or a key's legend.
    const QString& legend() const { return legend_; }
    void setLegend(const QString& legend);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    QString legend_;
};

// A label that places its text the way the station's fixed-size boxes expect:
// the glyphs centred in the box height whatever the face's line spacing, so a
// caption fits a box made exactly one character high.
class StationLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StationLabel(QWidget* parent = nullptr);

    // Drawn as white text on a red band, in its place (ui/ScanMarks): no
    // palette or style change, so a mark costs one repaint of the label.
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool marked_ = false;
};

// A sunken text box: a 2-pixel inset border round a white field, grey when
// disabled. Painted by hand: drawn from a style sheet, the border cost more
// than everything else a scan paints.
class StationTextBox : public QLineEdit
{
    Q_OBJECT
public:
    // Shaded: top and left edges in a dark shade of the border colour, bottom
    // and right in a light one. Mitred: top and left in the border colour
    // itself, bottom and right light, the edges meeting on smoothed diagonals
    // at the corners (the password box's look).
    enum class Border { Shaded, Mitred };

    explicit StationTextBox(QWidget* parent = nullptr);
    void setBorder(Border border);

protected:
    static constexpr int kBorder = 2;
    void paintEvent(QPaintEvent* event) override;

private:
    Border border_ = Border::Shaded;
};

// A picture box: a background colour and a picture (Picture::Background or
// Picture::IdlePage) drawn at its own size from the box's top-left corner,
// cut at the box's edges.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(Picture picture);
    Picture picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The part of the image p paints into that lies under the box, as an
    // image of the box's size sharing its pixels; null where p paints into
    // anything else.
    QImage surfaceUnder(QPainter& p) const;

    Picture picture_ = Picture::None;
};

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
