#include "ui/ScanMarks.h"

#include "ui/StationForm.h"
#include "ui/StationWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace
{

// The band: a block at the field's right end, where a roll number of 13
// characters never reaches (the text fills the field's full height, so
// nothing is drawn over it).
constexpr int kBlockWidth = 54;

// Drawn over the field in the field's own paint, right after the field has
// painted itself: a mark costs no child widget and no restyling, so the
// scan's time stays the database's.
class ScanBand : public QObject
{
public:
    explicit ScanBand(QLineEdit* field) : QObject(field), field_(field)
    {
        setObjectName(field->objectName() + QStringLiteral("_mark"));
        field->installEventFilter(this);
    }
    void show(ScanMark mark)
    {
        mark_ = mark;
        field_->update();
    }
    ScanMark mark() const { return mark_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_ || event->type() != QEvent::Paint || mark_ == ScanMark::None)
            return false;
        // The field first (QObject::event is public and dispatches to the
        // field's own), then the band over it.
        static_cast<QObject*>(field_)->event(event);
        QPainter p(field_);
        const QRect inside = field_->rect().adjusted(2, 2, -2, -2); // within the sunken border
        const QRect block(inside.right() + 1 - kBlockWidth, inside.top(), kBlockWidth,
                          inside.height());
        // The block with its sign, drawn once for each mark and size.
        const qreal ratio = field_->devicePixelRatioF();
        QPixmap& drawn = drawn_[size_t(mark_)];
        if (drawn.size() != block.size() * ratio) {
            drawn = QPixmap(block.size() * ratio);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(colourOf(mark_));
            QPainter sign(&drawn);
            drawSign(sign, QRect(QPoint(0, 0), block.size()));
        }
        p.drawPixmap(block.topLeft(), drawn);
        return true;
    }

private:
    static QColor colourOf(ScanMark mark)
    {
        return QColor::fromRgb(mark == ScanMark::Accepted ? kAcceptedRgb : kRefusedRgb);
    }

    // The tick or the cross, drawn with lines: no glyph that a face might lack.
    void drawSign(QPainter& p, const QRect& block) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(block.width(), block.height()) - 8;
        const QRectF sign(block.center().x() - side / 2 + 0.5, block.center().y() - side / 2 + 0.5,
                          side, side);
        QPen pen(mark_ == ScanMark::Accepted ? Qt::black : Qt::white, 3.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        if (mark_ == ScanMark::Accepted) {
            const QPointF tick[] = {sign.topLeft() + QPointF(0, side * 0.55),
                                    sign.topLeft() + QPointF(side * 0.38, side * 0.9),
                                    sign.topRight() + QPointF(0, side * 0.1)};
            p.drawPolyline(tick, 3);
        } else {
            p.drawLine(sign.topLeft(), sign.bottomRight());
            p.drawLine(sign.topRight(), sign.bottomLeft());
        }
    }

    QLineEdit* field_;
    ScanMark mark_ = ScanMark::None;
    std::array<QPixmap, 3> drawn_; // by mark
};

QString rgb(unsigned value)
{
    return QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0'));
}

} // namespace

// The field's band, found by its name (the field has other children of its own).
static ScanBand* bandOf(const QLineEdit* field)
{
    return static_cast<ScanBand*>(field->findChild<QObject*>(
        field->objectName() + QStringLiteral("_mark"), Qt::FindDirectChildrenOnly));
}

void setScanMark(QLineEdit* field, ScanMark mark)
{
    ScanBand* band = bandOf(field);
    if (!band)
        band = new ScanBand(field);
    if (band->mark() != mark)
        band->show(mark);
}

ScanMark scanMark(const QLineEdit* field)
{
    const ScanBand* band = bandOf(field);
    return band ? band->mark() : ScanMark::None;
}

void setValueDiffers(QLabel* value, bool differs)
{
    if (auto* label = qobject_cast<StationLabel*>(value))
        label->setMarked(differs);
}

bool valueDiffers(const QLabel* value)
{
    const auto* label = qobject_cast<const StationLabel*>(value);
    return label && label->isMarked();
}

void setDifferenceNote(QWidget* rollPanel, const QString& text)
{
    const QString name = rollPanel->objectName() + QStringLiteral("_differs");
    auto* note = rollPanel->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (!note) {
        if (text.isEmpty())
            return;
        // Right of the value rows (which end at 8400 twips), below the buttons.
        note = new QLabel(rollPanel);
        note->setObjectName(name);
        note->setGeometry(twips(8520), twips(1020), twips(6240), twips(1320));
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setWordWrap(true);
        note->setMargin(4);
        note->setFont(stationFont(Face::Gulim, 11.25, true)); // as the value rows
        note->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: #FFFFFF; }").arg(rgb(kRefusedRgb)));
    }
    if (note->text() == text && note->isHidden() == text.isEmpty())
        return;
    note->setText(text);
    note->adjustSize();
    note->resize(twips(6240), note->height());
    note->setVisible(!text.isEmpty());
}

QString differenceNote(const QWidget* rollPanel)
{
    const auto* note = rollPanel->findChild<QLabel*>(
        rollPanel->objectName() + QStringLiteral("_differs"), Qt::FindDirectChildrenOnly);
    return note && !note->isHidden() ? note->text() : QString();
}
