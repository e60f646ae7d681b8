/*
 * Shows the outcome of a scan on roll fields, value labels and roll panels by restyling them, and
 * keeps each mark in a dynamic property so it can be read back and undone. setScanMark saves the
 * field's plain style sheet once, lays the mark's colours over it and shows a child ScanSign at
 * the field's right end. setValueDiffers saves the label's palette and fill before turning it red,
 * and restores them when cleared. A difference note is a QLabel child found by the name
 * "<panel>_differs" and created at its first non-empty text. Both setters return early when
 * nothing changes, so a saved plain state is never overwritten by a marked one.
 */
#include "ui/ScanMarks.h"

#include "ui/StationForm.h"
#include "ui/StationWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace
{

// One property name serves both kinds of widget: an int ScanMark on a field, a bool on a value
// label; unset, it reads as 0 or false, that is None or not differing.
const char kMarkProperty[] = "scanMark";
// Hold the label's palette and background fill from before it was marked, so clearing the mark
// restores them.
const char kPlainPalette[] = "plainPalette";
const char kPlainFill[] = "plainFill";

// Room at the right end of a marked field for its sign.
constexpr int kSignWidth = 26;

// The tick or the cross, drawn with lines: no glyph that a face might lack.
class ScanSign : public QWidget
{
public:
    // The sign is named after its field, so every roll field gets its own "_sign" name. It ignores
    // the mouse so clicks reach the field beneath, and it stays hidden until show is given a mark.
    explicit ScanSign(QLineEdit* field) : QWidget(field)
    {
        setObjectName(field->objectName() + QStringLiteral("_sign"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void show(ScanMark mark)
    {
        mark_ = mark;
        const QWidget* field = parentWidget();
        // The geometry is recomputed from the field's current size at each call: a 200 x 30 field
        // gives a 26 x 26 sign at x 172, y 2.
        setGeometry(field->width() - kSignWidth - 2, 2, kSignWidth, field->height() - 4);
        setVisible(mark != ScanMark::None);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The sign is drawn in the largest centred square, less 6 pixels: a 26 x 26 sign gives a
        // 20-pixel box at (3, 3).
        const qreal side = qMin(width(), height()) - 6;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        // Black on the green and white on the red, the same text colours markedStyle gives the
        // field.
        QPen pen(mark_ == ScanMark::Accepted ? Qt::black : Qt::white, 3.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        if (mark_ == ScanMark::Accepted) {
            // The tick's points are fractions of the box's side; with side 20 and the box at (3,
            // 3) they are (3, 14), (10.6, 21) and (23, 5).
            const QPointF tick[] = {box.topLeft() + QPointF(0, side * 0.55),
                                    box.topLeft() + QPointF(side * 0.38, side * 0.9),
                                    box.topRight() + QPointF(0, side * 0.1)};
            p.drawPolyline(tick, 3);
        } else {
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
        }
    }

private:
    ScanMark mark_ = ScanMark::None;
};

QString rgb(unsigned value)
{
    // The value is written as six lowercase hex digits, zero-padded: 0x00B050 gives "#00b050".
    return QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0'));
}

// The field's own style with the mark's colours on top, enabled or not (the
// base roll's field is disabled once its roll is accepted).
QString markedStyle(const QString& plain, ScanMark mark)
{
    const QString back = rgb(mark == ScanMark::Accepted ? kAcceptedRgb : kRefusedRgb);
    const QString fore =
        mark == ScanMark::Accepted ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    // The mark's rules are appended to the field's plain sheet. The :disabled selector keeps the
    // colours on a disabled field, and the padding of 28 pixels (26 + 2) keeps the text clear of
    // the sign.
    return plain + QStringLiteral("QLineEdit, QLineEdit:disabled { background: %1; color: %2; "
                                  "padding-right: %3px; }")
                       .arg(back, fore)
                       .arg(kSignWidth + 2);
}

} // namespace

void setScanMark(QLineEdit* field, ScanMark mark)
{
    if (scanMark(field) == mark)
        return;
    // The plain style is kept on the field the first time it is marked.
    QVariant plain = field->property("plainStyle");
    if (!plain.isValid()) {
        plain = field->styleSheet();
        field->setProperty("plainStyle", plain);
    }
    field->setProperty(kMarkProperty, int(mark));
    field->setStyleSheet(mark == ScanMark::None ? plain.toString()
                                                : markedStyle(plain.toString(), mark));
    // The sign is created the first time the mark changes, and then reused.
    auto* sign = field->findChild<ScanSign*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sign)
        sign = new ScanSign(field);
    sign->show(mark);
}

ScanMark scanMark(const QLineEdit* field)
{
    return ScanMark(field->property(kMarkProperty).toInt());
}

void setValueDiffers(QLabel* value, bool differs)
{
    // Without this check, a second call with true would save the red palette as the plain one.
    if (valueDiffers(value) == differs)
        return;
    if (differs) {
        value->setProperty(kPlainPalette, value->palette());
        value->setProperty(kPlainFill, value->autoFillBackground());
        QPalette pal = value->palette();
        // All three colour groups are set, so the band stays red while the window is inactive or
        // the label is disabled.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Window, QColor::fromRgb(kRefusedRgb));
            pal.setColor(group, QPalette::WindowText, Qt::white);
        }
        value->setPalette(pal);
        value->setAutoFillBackground(true);
    } else {
        value->setPalette(value->property(kPlainPalette).value<QPalette>());
        value->setAutoFillBackground(value->property(kPlainFill).toBool());
    }
    value->setProperty(kMarkProperty, differs);
}

bool valueDiffers(const QLabel* value)
{
    return value->property(kMarkProperty).toBool();
}

void setDifferenceNote(QWidget* rollPanel, const QString& text)
{
    const QString name = rollPanel->objectName() + QStringLiteral("_differs");
    auto* note = rollPanel->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (!note) {
        // With no note and an empty text, nothing is created.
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
    note->setText(text);
    // adjustSize sets the height to fit the wrapped text, then the width goes back to a fixed 6240
    // twips.
    note->adjustSize();
    note->resize(twips(6240), note->height());
    // An empty text only hides the label; it is kept for reuse.
    note->setVisible(!text.isEmpty());
}

QString differenceNote(const QWidget* rollPanel)
{
    const auto* note = rollPanel->findChild<QLabel*>(
        rollPanel->objectName() + QStringLiteral("_differs"), Qt::FindDirectChildrenOnly);
    // A hidden note reads as empty, the same as no note at all.
    return note && !note->isHidden() ? note->text() : QString();
}
