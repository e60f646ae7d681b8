#pragma once

#include <QtGlobal>

class QLineEdit;
struct StationContext;
class RollChecking;

// The 40-key strip and the routing of its keys to the password box or the
// active roll field.
class Keypad
{
public:
    Keypad(StationContext& context, RollChecking& rolls);

    void BTN_STR_Click(qint16 index);
    void BTN_NUM_Click(qint16 index);

    void TXTPW_GotFocus();
    void TXTMEG_BARCODE_GotFocus(qint16 index);
    void TXTTRUCK_NO_GotFocus();
    void BTN_S_GotFocus(qint16 index);

private:
    // The box a key goes to: the password box or the active roll field, when
    // a keypad panel is shown and the box could take the focus the key hands
    // it. Null otherwise: the key then does nothing at all.
    QLineEdit* keyTarget();

    StationContext& ctx_;
    RollChecking& rolls_;
};
