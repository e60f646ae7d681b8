// libFuzzer target: any sequence of keypad presses, focus changes, panel
// changes and field contents on the real form and handlers, over a plant
// database file. No crash, no escaped error; a roll field never holds more
// than 13 characters and the keypad's target is always one it knows.
#include "base/MessageBox.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "station/Keypad.h"
#include "station/RollChecking.h"
#include "station/StationContext.h"
#include "tests/db/DbTestSupport.h"
#include "ui/StationForm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

namespace
{

class SilentBox : public MessageBox
{
protected:
    void present(const Message&) override {}
};

struct Rig {
    QTemporaryDir dir;
    DbSession session;
    DbRecordset rs;
    StationForm form;
    SilentBox boxes;
    StationContext ctx{form, rs, boxes, {}, {}, {}, {}, {}};
    RollChecking rolls{ctx};
    Keypad keypad{ctx, rolls};

    Rig()
    {
        const QString db = dir.filePath(QStringLiteral("plant.db"));
        if (!makePlantFile(
                db, {"INSERT INTO MK_DAYMAKE (ROLL_NUM, LOT_NO) VALUES ('1000000000001', 'L')"}))
            std::abort();
        session.setServerName(QStringLiteral("sqlite"));
        session.setDatabaseName(db);
        if (!session.Connect())
            std::abort();
        rs.SetConnection(session.Connection());
        ctx.serverDateTime = [] { return QStringLiteral("2024-03-01 10:00:00"); };
        ctx.endProgram = [](int) {};
        ctx.unloadForm = [] {};
    }
};

Rig* rig = nullptr;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left to the end of the process: destroying it at exit would run after
    // Qt's own teardown of its SQL drivers.
    new QApplication(*argc, *argv);
    rig = new Rig;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StationForm& form = rig->form;
    StationState& state = rig->ctx.state;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i] % 10;
        const uint8_t arg = data[i + 1];
        switch (op) {
        case 0:
            rig->keypad.BTN_STR_Click(qint16(arg % 30) - 1);
            break;
        case 1:
            rig->keypad.BTN_NUM_Click(qint16(arg % 16) - 1);
            break;
        case 2:
            rig->keypad.TXTPW_GotFocus();
            break;
        case 3:
            rig->keypad.TXTMEG_BARCODE_GotFocus(qint16(arg % 2));
            break;
        case 4:
            rig->keypad.TXTTRUCK_NO_GotFocus();
            break;
        case 5:
            rig->keypad.BTN_S_GotFocus(qint16(arg % 4 + 1));
            break;
        case 6: {
            Panel* panel = arg % 2 ? form.SP2() : form.SPFAB_MERGE();
            if (arg & 2)
                form.showPanel(panel);
            else
                form.hidePanel(panel);
            break;
        }
        case 7:
            form.TXTMEG_BARCODE(arg % 2)->setEnabled(arg & 2);
            break;
        case 8: {
            // Text typed straight into a field (blanks, letters, digits).
            static const char chars[] = " A9-.'%";
            QLineEdit* field = arg % 3 == 0 ? form.TXTPW() : form.TXTMEG_BARCODE(arg % 3 - 1);
            field->setText(field->text() + QLatin1Char(chars[(arg / 3) % 7]));
            break;
        }
        case 9:
            if (arg % 2)
                state.passwordBoxFocused();
            else
                state.truckFieldFocused();
            break;
        }
        check(form.TXTMEG_BARCODE(0)->text().size() <= 13);
        check(form.TXTMEG_BARCODE(1)->text().size() <= 13);
        check(state.ActiveBarcodeIndex() == 0 || state.ActiveBarcodeIndex() == 1);
    }
    // Each run starts from the same screen.
    form.TXTPW()->clear();
    for (int i : {0, 1})
        form.TXTMEG_BARCODE(i)->clear();
    state = StationState{};
    return 0;
}
