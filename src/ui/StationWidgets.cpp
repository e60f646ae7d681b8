#include "ui/StationWidgets.h"

#include "faces/StationFaces.h"
#include "ui/ScanMarks.h"
#include "ui/pictures/StationPictures.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

QFont stationFont(Face face, double points, bool bold)
{
    QFont font;
    font.setFamilies(face == Face::GulimChe ? stationMonoFamilies() : stationSansFamilies());
    if (points > 0)
        font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void drawPanelBevel(QPainter& painter, const QRect& rect, const QColor& face, int width)
{
    // Few and large fills: under the clip of a panel with panels inside it,
    // each fill costs the painter a pass over every row it spans.
    const QColor light = face.lighter(150);
    const QColor dark = face.darker(170);
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    // Light: the top rows and the left columns, stepped at the top right.
    painter.fillRect(QRect(x, y, w - width, width), light);
    for (int i = 0; i + 1 < width; ++i)
        painter.fillRect(QRect(x + w - width, y + i, width - 1 - i, 1), light);
    painter.fillRect(QRect(x, y + width, width, h - 1 - width), light);
    // Dark over it: the bottom rows and the right columns, stepped at the
    // bottom left and at the top right.
    painter.fillRect(QRect(x + width - 1, y + h - width, w - width + 1, width), dark);
    for (int i = 0; i + 1 < width; ++i)
        painter.fillRect(QRect(x + i, y + h - 1 - i, width - 1 - i, 1), dark);
    painter.fillRect(QRect(x + w - width, y + width - 1, width, h - 2 * width + 1), dark);
    for (int i = 0; i + 1 < width; ++i)
        painter.fillRect(QRect(x + w - 1 - i, y + i, 1, width - 1 - i), dark);
}

QString screenText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void drawBoxText(QPainter& p, const QRect& box, const QString& text, Qt::Alignment align)
{
    const QStringList lines = screenText(text).split(QLatin1Char('\n'));
    const QFontMetricsF fm(p.font());
    const qreal em = QFontInfo(p.font()).pixelSize();
    const qreal lineStep = em * 1.2;
    const qreal block = em + lineStep * (lines.size() - 1);
    // Hangul glyphs reach about 0.88 em above the baseline and 0.12 em below.
    qreal baseline = box.top() + (box.height() - block) / 2.0 + em * 0.88;
    for (const QString& line : lines) {
        const qreal w = fm.horizontalAdvance(line);
        qreal x = box.left();
        if (align & Qt::AlignHCenter)
            x = box.left() + (box.width() - w) / 2.0;
        else if (align & Qt::AlignRight)
            x = box.right() + 1 - w;
        p.drawText(QPointF(x, baseline), line);
        baseline += lineStep;
    }
}

void drawButtonBevel(QPainter& p, const QRect& r, const QColor& face, bool down)
{
    // Each edge is a row or column of pixels, filled as a rectangle: as a
    // line, each cost the painter ten times as much, eight times per key.
    const QColor light = face.lighter(135);
    const QColor shadow = face.darker(150);
    const QColor dark(0x30, 0x30, 0x30);
    const auto ring = [&p](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        p.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
        p.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
        p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), bottomRight);
        p.fillRect(QRect(box.right(), box.top(), 1, box.height()), bottomRight);
    };
    ring(r, down ? dark : QColor(Qt::white), down ? QColor(Qt::white) : dark);
    ring(r.adjusted(1, 1, -1, -1), down ? shadow : light, down ? light : shadow);
}

StationButton::StationButton(Picture picture, QWidget* parent)
    : QPushButton(parent), picture_(picture)
{
}

void StationButton::setLegend(const QString& legend)
{
    legend_ = legend;
    update();
}

void StationButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(r, face);

    const bool down = isDown() || isChecked();
    drawButtonBevel(p, r, face, down);

    QRect content = r.adjusted(3, 3, -3, -3);
    if (down)
        content.translate(1, 1);
    p.setClipRect(r.adjusted(2, 2, -2, -2));
    if (picture_ != Picture::None) {
        drawButtonPicture(p, content, picture_, legend_, isEnabled());
        return;
    }
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : face.darker(180));
    drawBoxText(p, content, text(), Qt::AlignHCenter);
}

StationLabel::StationLabel(QWidget* parent) : QLabel(parent)
{
}

void StationLabel::setMarked(bool marked)
{
    if (marked_ == marked)
        return;
    marked_ = marked;
    update();
}

void StationLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    if (marked_) {
        p.fillRect(rect(), QColor::fromRgb(kRefusedRgb));
        p.setPen(Qt::white);
        drawBoxText(p, contentsRect(), text(), alignment());
        return;
    }
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    drawBoxText(p, contentsRect(), text(), alignment());
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void PictureBox::setPicture(Picture picture)
{
    picture_ = picture;
    // Both pictures cover every pixel of their box: filling the box with its
    // colour first, a picture's worth of pixels, would change none.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 picture == Picture::Background || picture == Picture::IdlePage);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    if (picture_ != Picture::Background && picture_ != Picture::IdlePage)
        return;
    QPainter p(this);
    if (picture_ == Picture::Background) {
        drawBackground(p, event->region());
        return;
    }
    // The idle page's gradients and curves come out a shade different when
    // drawn at the page's place on the screen (the offset changes how their
    // coordinates round): the page is always drawn with its own origin at
    // (0, 0), as far as the box shows it. Where the window's surface is an
    // image, a view of the part of it under the box is such a picture, and
    // the page is drawn into it in place, as far as the paint reaches: a
    // picture of the box's own (a million bytes, fresh memory at every
    // paint) took the first frame a quarter of a thousand page faults.
    // Anywhere else (a grab) the page goes through such a picture.
    if (QImage view = surfaceUnder(p); !view.isNull()) {
        QPainter pagePainter(&view);
        pagePainter.setClipRegion(event->region());
        drawIdlePage(pagePainter, QRegion(rect()));
        return;
    }
    QPixmap page(size());
    {
        QPainter pagePainter(&page);
        drawIdlePage(pagePainter, QRegion(rect()));
    }
    p.drawPixmap(0, 0, page);
}

QImage PictureBox::surfaceUnder(QPainter& p) const
{
    QPaintDevice* surface = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!surface || surface->devType() != QInternal::Image)
        return {};
    auto* image = static_cast<QImage*>(surface);
    const QTransform placed = p.deviceTransform();
    const QPoint at(qRound(placed.dx()), qRound(placed.dy()));
    if (placed.type() != QTransform::TxTranslate ||
        QPointF(at) != QPointF(placed.dx(), placed.dy()) || image->depth() != 32 ||
        image->devicePixelRatio() != 1 || !image->rect().contains(QRect(at, size())))
        return {};
    return QImage(image->bits() + qsizetype(at.y()) * image->bytesPerLine() + at.x() * 4, width(),
                  height(), image->bytesPerLine(), image->format());
}

StationTextBox::StationTextBox(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // Inside the border, two pixels of room left and right, as the boxes had.
    setTextMargins(kBorder + 2, kBorder, kBorder + 2, kBorder);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    colours.setColor(QPalette::Text, QColor(0x00, 0x00, 0x00));
    colours.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
    colours.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    setPalette(colours);
    setAutoFillBackground(true);
}

void StationTextBox::setBorder(Border border)
{
    border_ = border;
    update();
}

void StationTextBox::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // The inset border of #9A9A9A, two pixels wide.
    static const QColor colour(0x9A, 0x9A, 0x9A);
    static const QColor shade = colour.darker(150);
    static const QColor light = colour.lighter(150);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (border_ == Border::Shaded) {
        painter.fillRect(0, 0, w, kBorder, shade);
        painter.fillRect(0, 0, kBorder, h, shade);
        painter.fillRect(0, h - kBorder, w, kBorder, light);
        painter.fillRect(w - kBorder, kBorder, kBorder, h - kBorder, light);
        return;
    }
    // Each edge a trapezoid, its ends cut on the corners' diagonals, laid in
    // the order bottom, right, left, top: a corner's diagonal pixels are
    // shared by two edges, and smoothing blends them.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal b = kBorder;
    const struct {
        QPointF corners[4];
        const QColor& fill;
    } edges[] = {
        {{{b, h - b}, {0, qreal(h)}, {qreal(w), qreal(h)}, {w - b, h - b}}, light}, // bottom
        {{{w - b, b}, {w - b, h - b}, {qreal(w), qreal(h)}, {qreal(w), 0}}, light}, // right
        {{{0, 0}, {0, qreal(h)}, {b, h - b}, {b, b}}, colour},                      // left
        {{{0, 0}, {b, b}, {w - b, b}, {qreal(w), 0}}, colour},                      // top
    };
    for (const auto& edge : edges) {
        painter.setBrush(edge.fill);
        painter.drawConvexPolygon(edge.corners, 4);
    }
}

// ---------------------------------------------------------------------------
// Panel

Panel::Panel(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
}

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    // The touch belongs to this panel alone: an inner panel's touch, or one on
    // a label inside it, never counts as a touch on the panel around it.
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void Panel::paintEvent(QPaintEvent*)
{
    // A raised bevel in the panel's own colour, as the plant's 3-D panels have.
    QPainter p(this);
    drawPanelBevel(p, rect(), palette().color(QPalette::Window), lineWidth());
}

// ---------------------------------------------------------------------------
// TouchLabel

TouchLabel::TouchLabel(QWidget* parent) : QLabel(parent)
{
}

void TouchLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TouchLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
