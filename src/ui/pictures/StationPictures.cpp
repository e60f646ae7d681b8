#include "ui/pictures/StationPictures.h"

#include "ui/StationWidgets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <cmath>

namespace
{

const QString kPlantName = QStringLiteral("TALVIX VIET");
const QColor kNavy(0x3E, 0x44, 0x70);
const QColor kOlive(0xA6, 0xA2, 0x55);

// One jersey stitch: two slanted loops meeting at the foot, the shape a knitted
// face shows under a lens. Drawn into a cell of w x h pixels.
void drawStitch(QPainter& p, const QRectF& cell, const QColor& yarn, const QColor& shade,
                qreal thickness)
{
    const qreal w = cell.width();
    const qreal h = cell.height();
    const qreal x = cell.left();
    const qreal y = cell.top();
    for (int side = 0; side < 2; ++side) {
        QPainterPath loop;
        const qreal outer = side == 0 ? x + w * 0.06 : x + w * 0.94;
        const qreal inner = x + w * 0.5;
        loop.moveTo(outer, y - h * 0.15);
        loop.cubicTo(outer, y + h * 0.45, inner, y + h * 0.55, inner, y + h * 1.05);
        p.setPen(QPen(shade, thickness + 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(loop.translated(0.6, 0.8));
        p.setPen(QPen(yarn, thickness, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(loop);
    }
}

// A tile of knitted fabric: columns of stitches (wales), rows of courses.
// Every stitch is the same, so one is drawn (with the part of its loops that
// reaches into the cells around it) and laid down at every cell in the order
// the stitches would be drawn one by one.
QPixmap knitTile(const QSize& stitch, int columns, int rows, const QColor& ground,
                 const QColor& yarn, const QColor& shade, qreal thickness)
{
    QImage one(stitch * 3, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        drawStitch(p, QRectF(QPointF(stitch.width(), stitch.height()), QSizeF(stitch)), yarn, shade,
                   thickness);
    }
    QPixmap tile(stitch.width() * columns, stitch.height() * rows);
    tile.fill(ground);
    QPainter p(&tile);
    // One course beyond each edge so the loops run on across the tile's seams.
    for (int r = -1; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawImage(QPoint((c - 1) * stitch.width(), (r - 1) * stitch.height()), one);
    return tile;
}

QFont pixelFont(int pixels, bool bold, Face face = Face::Gulim)
{
    QFont font = stationFont(face, 0, bold);
    font.setPixelSize(qMax(1, pixels));
    return font;
}

// The largest pixel size, up to wanted, at which text fits width. Found once
// for each legend and box: a key is painted again at every touch, and each
// size tried measures the legend in a font of its own.
int fittingSize(const QString& text, int wanted, qreal width, bool bold)
{
    struct Fit {
        QString text;
        int wanted;
        qreal width;
        bool bold;
        int size;
    };
    static QList<Fit> found;
    for (const Fit& fit : std::as_const(found))
        if (fit.wanted == wanted && fit.width == width && fit.bold == bold && fit.text == text)
            return fit.size;
    int size = wanted;
    while (size > 6 && QFontMetricsF(pixelFont(size, bold)).horizontalAdvance(text) > width)
        --size;
    found.append({text, wanted, width, bold, size});
    return size;
}

// Qt's raster engine hands a fill of more than 95 spans (rows of pixels,
// more where the area painted has holes) to a pool of threads of its own,
// started for the first such fill, and waits for them: on a busy machine
// the wait for a free core cost the first frame more than the fill. Laid
// in bands of 16 rows, the knitted grounds stay on the painting thread. A
// brush is anchored to the painter, not to the rectangle: the pixels are
// the same.
constexpr int kBandRows = 16;

void fillInBands(QPainter& p, const QRect& rect, const QBrush& brush)
{
    for (int top = rect.top(); top <= rect.bottom(); top += kBandRows)
        p.fillRect(QRect(rect.left(), top, rect.width(), qMin(kBandRows, rect.bottom() + 1 - top)),
                   brush);
}

void drawCentred(QPainter& p, const QRectF& box, const QString& text)
{
    p.drawText(box, Qt::AlignCenter, text);
}

// The two knitted grounds, drawn once: every paint fills with them.
const QImage& groundTile()
{
    static const QImage tile = knitTile(QSize(14, 12), 4, 4, QColor(0xE4, 0xE1, 0xD4),
                                        QColor(0xEE, 0xEC, 0xE2), QColor(0xD2, 0xCE, 0xBE), 2.2)
                                   .toImage();
    return tile;
}

const QImage& swatchTile()
{
    static const QImage tile = knitTile(QSize(22, 18), 4, 4, QColor(0xCF, 0xCB, 0x93),
                                        QColor(0xE6, 0xE3, 0xB4), QColor(0x9A, 0x96, 0x52), 3.4)
                                   .toImage();
    return tile;
}

} // namespace

void drawBackground(QPainter& p, const QRegion& area)
{
    const QSize size(1024, 768);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The knitted ground.
    fillInBands(p, QRect(QPoint(0, 0), size), QBrush(groundTile()));

    // The plant's name, set in a slanted repeat like a woven label. A name
    // wholly outside the area is not drawn: it would change no pixel there.
    p.save();
    p.setFont(pixelFont(30, true));
    p.setPen(QColor(0xC9, 0xC4, 0xAE, 150));
    p.translate(512, 384);
    p.rotate(-18);
    const QTransform placed = p.transform();
    // Every name is the same text in the same box: it is laid out once, and
    // each name placed as drawText(box, Qt::AlignCenter, name) places it.
    QTextLayout name(kPlantName, p.font());
    QTextOption option;
    option.setTextDirection(p.layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    name.setTextOption(option);
    name.setCacheEnabled(true);
    name.beginLayout();
    QTextLine line = name.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    name.endLayout();
    // drawText would also clip each name to its slanted box, as the face's
    // line is a little taller than the box; the letters lie well inside it,
    // so the clip, dearer than the name itself, would change no pixel.
    const qreal top = (40 - (line.ascent() + line.descent())) / 2;
    const qreal left = (280 - line.horizontalAdvance()) / 2;
    for (int row = -9; row <= 9; ++row)
        for (int col = -4; col <= 4; ++col) {
            const qreal x = col * 300 + (row % 2 ? 150 : 0);
            const QRectF box(x - 140, row * 72 - 20, 280, 40);
            // The box with a margin for glyphs reaching past it, as the screen sees it.
            if (!area.intersects(placed.mapRect(box.adjusted(-20, -20, 20, 20)).toAlignedRect()))
                continue;
            line.draw(&p, QPointF(box.x() + left, box.y() + top));
        }
    p.restore();

    // The top bar: a calm band so the date, shift and team buttons read clearly.
    QLinearGradient band(0, 0, 0, 62);
    band.setColorAt(0, QColor(0xF7, 0xF6, 0xF0));
    band.setColorAt(1, QColor(0xE9, 0xE7, 0xDC));
    p.fillRect(QRect(0, 0, size.width(), 62), band);
    p.fillRect(QRect(0, 60, size.width(), 2), kOlive);
    p.restore();
}

void drawIdlePage(QPainter& p, const QRegion& area)
{
    const QSize size(558, 648);
    p.save();
    p.fillRect(QRect(QPoint(0, 0), size), QColor(0xF4, 0xF2, 0xEA));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = size.width();
    // The box that shows this page is 554 x 442: everything of weight lies there.

    // The plant's name on a navy band.
    QLinearGradient navy(0, 0, 0, 104);
    navy.setColorAt(0, kNavy.lighter(125));
    navy.setColorAt(1, kNavy);
    p.fillRect(QRect(0, 0, w, 104), navy);
    p.fillRect(QRect(0, 104, w, 4), kOlive);
    QFont title = pixelFont(46, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(title);
    p.setPen(Qt::white);
    drawCentred(p, QRectF(0, 8, 554, 66), kPlantName);
    p.setFont(pixelFont(15, false));
    p.setPen(QColor(0xD8, 0xDA, 0xEA));
    QFont sub = pixelFont(15, false);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(sub);
    drawCentred(p, QRectF(0, 68, 554, 26), QStringLiteral("KNITTED FABRIC"));

    // A swatch of the fabric under a lens, with a roll lying on it.
    const QRect swatch(0, 108, w, 212);
    fillInBands(p, swatch, QBrush(swatchTile()));
    QLinearGradient fade(0, swatch.bottom() - 40, 0, swatch.bottom());
    fade.setColorAt(0, QColor(0xF4, 0xF2, 0xEA, 0));
    fade.setColorAt(1, QColor(0xF4, 0xF2, 0xEA, 255));
    p.fillRect(QRect(0, swatch.bottom() - 40, w, 41), fade);

    // The roll: a cylinder seen from the side, its end showing the wound layers.
    const QRectF body(150, 150, 250, 120);
    QLinearGradient cloth(0, body.top(), 0, body.bottom());
    cloth.setColorAt(0.0, QColor(0x6D, 0x76, 0xB0));
    cloth.setColorAt(0.35, QColor(0x9C, 0xA4, 0xD6));
    cloth.setColorAt(1.0, QColor(0x3B, 0x42, 0x78));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(body.left() - 10, body.bottom() - 8, body.width() + 60, 22));
    p.setBrush(cloth);
    p.drawRect(body);
    const QRectF end(body.right() - 30, body.top(), 60, body.height());
    p.setBrush(QColor(0x8C, 0x94, 0xC8));
    p.drawEllipse(end);
    p.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 5; ++ring) {
        p.setPen(QPen(QColor(0x5A, 0x62, 0x9C), 1.2));
        const qreal inset = ring * 5.0;
        p.drawEllipse(end.adjusted(inset * 0.5, inset, -inset * 0.5, -inset));
    }
    p.setBrush(QColor(0xE8, 0xE4, 0xD0));
    p.setPen(QPen(QColor(0x5A, 0x62, 0x9C), 1.2));
    p.drawEllipse(QRectF(end.center().x() - 7, end.center().y() - 14, 14, 28));
    p.setBrush(cloth);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(body.left() - 30, body.top(), 60, body.height()));
    // The barcode label on the roll.
    const QRectF label(body.left() + 70, body.top() + 34, 90, 50);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawRect(label);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const int bars[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2, 1, 3, 1, 1, 2, 1, 2, 1, 1, 3, 1};
    qreal x = label.left() + 8;
    for (int i = 0; i < int(std::size(bars)) && x < label.right() - 8; ++i) {
        if (i % 2 == 0)
            p.drawRect(QRectF(x, label.top() + 8, bars[i], label.height() - 16));
        x += bars[i] + 1;
    }

    // What the station is for, in both languages.
    p.setPen(kNavy);
    p.setFont(pixelFont(40, true));
    drawCentred(p, QRectF(0, 320, 554, 58), QStringLiteral("원단 확인"));
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.setFont(pixelFont(22, false));
    drawCentred(p, QRectF(0, 378, 554, 34), QStringLiteral("Fabric roll check"));
    p.fillRect(QRect(187, 420, 180, 3), kOlive);

    // Below the box's edge: the plain knitted hem of the page.
    const QRect hem(0, 448, w, 200);
    if (area.intersects(hem))
        fillInBands(p, hem, QBrush(groundTile()));
    p.restore();
}

void drawButtonPicture(QPainter& p, const QRect& rect, Picture picture, const QString& legend,
                       bool enabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = enabled ? QColor(0x1E, 0x1E, 0x1E) : QColor(0x8A, 0x8A, 0x8A);
    const QRectF r(rect);

    switch (picture) {
    case Picture::Legend: {
        // Two lines: upper line large, lower line smaller, both centred.
        const QStringList lines = legend.split(QLatin1Char('\n'));
        const QString upper = lines.value(0);
        const QString lower = lines.value(1);
        const qreal h = r.height();
        const int upperSize = fittingSize(upper, int(h * 0.44), r.width() * 0.9, true);
        const int lowerSize = fittingSize(lower, int(h * 0.36), r.width() * 0.9, true);
        const qreal gap = h * 0.05;
        const qreal block = upperSize + gap + lowerSize;
        const qreal top = r.top() + (h - block) / 2.0;
        p.setPen(ink);
        p.setFont(pixelFont(upperSize, true));
        p.drawText(
            QPointF(r.left() + (r.width() - QFontMetricsF(p.font()).horizontalAdvance(upper)) / 2.0,
                    top + upperSize * 0.88),
            upper);
        p.setPen(enabled ? QColor(0x3E, 0x44, 0x70) : ink);
        p.setFont(pixelFont(lowerSize, true));
        p.drawText(
            QPointF(r.left() + (r.width() - QFontMetricsF(p.font()).horizontalAdvance(lower)) / 2.0,
                    top + upperSize + gap + lowerSize * 0.88),
            lower);
        break;
    }
    case Picture::Key: {
        // Words a little smaller than letters; the thin marks "-" and "." larger.
        const bool mark = legend == QLatin1String("-") || legend == QLatin1String(".");
        const qreal share = legend.size() > 1 ? 0.42 : mark ? 0.8 : 0.5;
        const int size = fittingSize(legend, int(r.height() * share), r.width() * 0.85, true);
        p.setPen(ink);
        p.setFont(pixelFont(size, true));
        const QFontMetricsF fm(p.font());
        p.drawText(QPointF(r.left() + (r.width() - fm.horizontalAdvance(legend)) / 2.0,
                           r.top() + (r.height() - fm.capHeight()) / 2.0 + fm.capHeight()),
                   legend);
        break;
    }
    case Picture::ArrowLeft:
    case Picture::ArrowRight: {
        const qreal s = qMin(r.width(), r.height()) * 0.8;
        const QPointF c = r.center();
        QPainterPath arrow;
        arrow.moveTo(-s / 2, 0);
        arrow.lineTo(0, -s / 2);
        arrow.lineTo(0, -s / 5);
        arrow.lineTo(s / 2, -s / 5);
        arrow.lineTo(s / 2, s / 5);
        arrow.lineTo(0, s / 5);
        arrow.lineTo(0, s / 2);
        arrow.closeSubpath();
        p.translate(c);
        if (picture == Picture::ArrowRight)
            p.scale(-1, 1);
        p.setPen(QPen(enabled ? QColor(0x1B, 0x5E, 0x20) : QColor(0x80, 0x80, 0x80), 1.5,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QLinearGradient green(0, -s / 2, 0, s / 2);
        green.setColorAt(0, enabled ? QColor(0x6C, 0xC8, 0x5A) : QColor(0xC8, 0xC8, 0xC8));
        green.setColorAt(1, enabled ? QColor(0x2E, 0x8B, 0x3A) : QColor(0xA8, 0xA8, 0xA8));
        p.setBrush(green);
        p.drawPath(arrow);
        break;
    }
    case Picture::BackArrow: {
        // A long left arrow: the key removes the last character.
        const qreal w = r.width() * 0.7;
        const QPointF c = r.center();
        QPainterPath arrow;
        arrow.moveTo(c.x() - w / 2, c.y());
        arrow.lineTo(c.x() - w / 2 + w * 0.45, c.y() - w * 0.42);
        arrow.lineTo(c.x() - w / 2 + w * 0.45, c.y() - w * 0.14);
        arrow.lineTo(c.x() + w / 2, c.y() - w * 0.14);
        arrow.lineTo(c.x() + w / 2, c.y() + w * 0.14);
        arrow.lineTo(c.x() - w / 2 + w * 0.45, c.y() + w * 0.14);
        arrow.lineTo(c.x() - w / 2 + w * 0.45, c.y() + w * 0.42);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(arrow);
        break;
    }
    case Picture::None:
    case Picture::Background:
    case Picture::IdlePage:
        break;
    }
    p.restore();
}
