#include "station/Keypad.h"

#include "base/PlantText.h"
#include "station/KeyCodes.h"
#include "station/RollChecking.h"
#include "station/StationContext.h"
#include "ui/StationForm.h"

namespace
{
constexpr int kRollNumberLength = 13; // a roll field holds 13 characters
constexpr qint16 kArrowKey = 12;      // BTN_NUM(12): deletes in a roll field

// "A" to "Z" for BTN_STR(0..25); DELETE and anything else is the empty key.
QString letterKey(qint16 index)
{
    return index >= 0 && index <= 25 ? QString(QChar(u'A' + index)) : QString();
}

// "0" to "9", "-", "."; the arrow and anything else is the empty key.
QString numberKey(qint16 index)
{
    if (index >= 0 && index <= 9)
        return QString(QChar(u'0' + index));
    if (index == 10)
        return QStringLiteral("-");
    if (index == 11)
        return QStringLiteral(".");
    return QString();
}

// A key edits a box only when the box could take the focus the key hands it:
// enabled, on a panel that is shown. Otherwise the key does nothing at all.
bool canTakeFocus(const StationForm& form, const QWidget* box, const Panel* panel)
{
    return box && box->isEnabled() && form.isPanelVisible(panel);
}

// A character goes after the text without its surrounding blanks; the empty
// key clears the box.
QString appended(const QString& text, const QString& key)
{
    return key.isEmpty() ? QString() : trimSpaces(text) + key;
}

void setRollText(QLineEdit* box, const QString& text)
{
    box->setText(text.left(kRollNumberLength)); // text beyond 13 characters is cut
}
} // namespace

Keypad::Keypad(StationContext& context, RollChecking& rolls) : ctx_(context), rolls_(rolls)
{
}

QLineEdit* Keypad::keyTarget()
{
    ctx_.state.counted();
    StationForm& form = ctx_.form;
    if (!form.isPanelVisible(form.SP2()) && !form.isPanelVisible(form.SPFAB_MERGE()))
        return nullptr;
    switch (ctx_.state.InputTarget()) {
    case KeypadTarget::PasswordBox: {
        QLineEdit* box = form.TXTPW();
        return canTakeFocus(form, box, form.SP2()) ? box : nullptr;
    }
    case KeypadTarget::RollField: {
        QLineEdit* box = form.TXTMEG_BARCODE(ctx_.state.ActiveBarcodeIndex());
        return canTakeFocus(form, box, form.SPFAB_MERGE()) ? box : nullptr;
    }
    case KeypadTarget::Nowhere:
        break;
    }
    return nullptr;
}

void Keypad::BTN_STR_Click(qint16 index)
{
    QLineEdit* box = keyTarget();
    if (!box)
        return;
    const QString text = appended(box->text(), letterKey(index));
    if (box == ctx_.form.TXTPW())
        box->setText(text);
    else {
        setRollText(box, text); // a roll number ended with a letter waits for Enter
        rolls_.RollFieldKeyed(ctx_.state.ActiveBarcodeIndex());
    }
    box->setFocus();
}

void Keypad::BTN_NUM_Click(qint16 index)
{
    QLineEdit* box = keyTarget();
    if (!box)
        return;
    const QString key = numberKey(index);
    if (box == ctx_.form.TXTPW()) {
        box->setText(appended(box->text(), key));
        box->setFocus();
        return;
    }

    const qint16 rollIndex = ctx_.state.ActiveBarcodeIndex();
    if (index == kArrowKey) {
        const QString kept = trimTrailingSpaces(box->text());
        setRollText(box, kept.isEmpty() ? QString() : kept.chopped(1));
    } else {
        setRollText(box, trimSpaces(box->text()) + key);
    }
    rolls_.RollFieldKeyed(rollIndex);
    box->setFocus();
    // A full roll number typed on the number keys goes in as if Enter was pressed.
    if (trimTrailingSpaces(box->text()).size() == kRollNumberLength)
        rolls_.TXTMEG_BARCODE_KeyDown(rollIndex, kEnterKey, 0);
}

void Keypad::TXTPW_GotFocus()
{
    ctx_.state.passwordBoxFocused();
}

void Keypad::TXTMEG_BARCODE_GotFocus(qint16 index)
{
    ctx_.state.rollFieldFocused(index);
}

void Keypad::TXTTRUCK_NO_GotFocus()
{
    // Keys edit the roll field that last had the focus.
    ctx_.state.truckFieldFocused();
}

void Keypad::BTN_S_GotFocus(qint16 /*index*/)
{
    ctx_.state.counted();
    ctx_.state.keypadReleased();
}
