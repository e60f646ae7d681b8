// The station window: its controls as the layout places them, the panel
// stacking, the start-up placement, the team colours, the roster grid, and
// what the screen shows.
#include "ui/StationForm.h"
#include "faces/StationFaces.h"
#include "rules/ShiftRules.h"
#include "ui/ControlCatalogue.h"
#include "ui/pictures/StationPictures.h"

#include <QApplication>
#include <QDate>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qdrawutil.h>

namespace
{

// Shown and Usable spell out each row's expected hidden flag and enabled state, so a table row
// reads as words rather than bare booleans.
enum class Shown { Visible, Hidden };
enum class Usable { Enabled, Disabled };

// One expected control. An index of -1 names a single control by its name alone. Any other index
// names an element of an indexed group, whose object name must then be name_index; for example,
// LBLSTD with 12 is "LBLSTD_12".
struct Expected {
    const char* name;
    int index;
    // Object name of the expected parent widget. The value "FRMFAC" is handled apart: it means the
    // form's client area, not a widget of that name.
    const char* container;
    // When width < 0 but height >= 0, the top-left and the height are still compared. The LBLDN
    // row {194, 12, -1, 24} checks position (194, 12) and height 24 only. When both are negative,
    // as in {0, 0, -1, -1}, nothing about the place is checked.
    QRect geometry; // pixels in the container; width < 0: not checked
    // Compared with captionOf, so panels, pictures and grids expect an empty caption.
    const char* caption;
    // Compared with StationButton::legend(). A widget that is not a StationButton counts as having
    // an empty legend, so its row must hold nullptr.
    const char* legend; // nullptr: no legend
    Shown shown;
    Usable usable;
};

// A sample of every kind of control, in design places (before the start-up
// placement moves the panels).
const Expected kControls[] = {
    {"Picture1", -1, "FRMFAC", {4, 4, 1013, 625}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"Picture4", -1, "FRMFAC", {4, 572, 1015, 189}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"LBLDATE1",
     -1,
     "Picture1",
     {16, 12, 164, 24},
     "9999 / 99 / 99",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLDN", -1, "Picture1", {194, 12, -1, 24}, "(주)", nullptr, Shown::Visible, Usable::Enabled},
    {"LBL", -1, "Picture1", {182, 12, 288, 45}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"BTN_S", 3, "Picture1", {738, 6, 135, 53}, "ROZ 3", nullptr, Shown::Visible, Usable::Enabled},
    {"LBLDATE", -1, "Picture1", {16, 12, 164, 24}, "", nullptr, Shown::Hidden, Usable::Enabled},
    {"SP1", -1, "Picture1", {186, 240, 602, 475}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"SPWORKER", -1, "Picture1", {208, 42, 602, 473}, "", nullptr, Shown::Hidden, Usable::Enabled},
    {"SP2", -1, "Picture1", {360, 166, 602, 475}, "", nullptr, Shown::Hidden, Usable::Enabled},
    {"SPFAB_MERGE",
     -1,
     "Picture1",
     {0, 64, 1017, 505},
     "",
     nullptr,
     Shown::Hidden,
     Usable::Enabled},
    {"SSPanel3", -1, "SP1", {6, 6, 589, 463}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"Picture2", -1, "SSPanel3", {14, 10, 554, 442}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"Label12",
     0,
     "SSPanel26",
     {18, 18, 86, 15},
     "작업자 선택",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"cmdMOVE", 1, "SSPanel26", {261, 6, 39, 39}, "", nullptr, Shown::Hidden, Usable::Enabled},
    {"lblEMP_PAGE",
     -1,
     "SSPanel26",
     {303, 18, 55, 19},
     "1/1",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"BTNCLOSE",
     -1,
     "SSPanel26",
     {443, 6, 139, 39},
     "",
     "닫 기\nCLOSE",
     Shown::Visible,
     Usable::Enabled},
    {"SS2", -1, "SSPanel26", {7, 83, 576, 372}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"cmdWORKER_TEAM",
     4,
     "SSPanel26",
     {442, 48, 142, 34},
     "4검단실",
     nullptr,
     Shown::Hidden,
     Usable::Disabled},
    {"Label13",
     0,
     "SSPanel6",
     {195, 147, 188, 15},
     "비밀번호를 입력하십시오.",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"TXTPW", -1, "SSPanel6", {192, 215, 195, 32}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"cmdEXIT",
     -1,
     "SSPanel6",
     {192, 270, 195, 54},
     "",
     "종 료\nPROGRAM END",
     Shown::Visible,
     Usable::Enabled},
    {"SSPanel4",
     -1,
     "SPFAB_MERGE",
     {4, 6, 1003, 495},
     "",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"lTitle4",
     -1,
     "SSPanel2",
     {38, 47, 81, 28},
     "차량번호",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLWORKER", -1, "SSPanel2", {123, 6, 261, 36}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"TXTTRUCK_NO",
     -1,
     "SSPanel2",
     {123, 48, 261, 28},
     "",
     nullptr,
     Shown::Visible,
     Usable::Disabled},
    {"Label16",
     -1,
     "SSPanel2",
     {427, 6, 207, 23},
     "원단 확인",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLROLL1",
     -1,
     "SSPanel2",
     {544, 56, 32, 15},
     "절수",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLWORK_CODE",
     -1,
     "SSPanel2",
     {886, 8, 101, 12},
     "사번",
     nullptr,
     Shown::Hidden,
     Usable::Enabled},
    {"TXTMEG_BARCODE",
     0,
     "SPSTD",
     {112, 13, 205, 25},
     "",
     nullptr,
     Shown::Visible,
     Usable::Disabled},
    {"CmdMer_OK",
     -1,
     "SPSTD",
     {632, 7, 112, 45},
     "",
     "Kiểm tra\n확 인",
     Shown::Visible,
     Usable::Enabled},
    {"CmdMer_Cancel",
     -1,
     "SPSTD",
     {754, 7, 112, 45},
     "",
     "Hủy bỏ\n취 소",
     Shown::Visible,
     Usable::Enabled},
    {"LBLSTD",
     7,
     "SPSTD",
     {8, 164, 96, 15},
     "중량 (Kg) :",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLSTD",
     12,
     "SPSTD",
     {112, 140, 448, 15},
     "거 래 처 :",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLSTD", 15, "SPSTD", {133, 164, -1, 15}, "0", nullptr, Shown::Visible, Usable::Enabled},
    {"LBLSTD", 16, "SPSTD", {0, 0, -1, -1}, "YARN", nullptr, Shown::Hidden, Usable::Enabled},
    {"LBLSTD", 6, "SPSTD", {0, 0, -1, -1}, "불 량 (Kg) :", nullptr, Shown::Hidden, Usable::Enabled},
    {"LblLL_F", 0, "SPSTD", {0, 0, -1, -1}, "LL_F", nullptr, Shown::Hidden, Usable::Enabled},
    {"LBLSTD",
     34,
     "SP_MRG",
     {0, 0, -1, -1},
     "생산량(Kg) :",
     nullptr,
     Shown::Hidden,
     Usable::Enabled},
    {"TXTMEG_BARCODE",
     1,
     "SP_MRG",
     {112, 13, 205, 25},
     "",
     nullptr,
     Shown::Visible,
     Usable::Disabled},
    {"Rev_barcode", -1, "SP_MRG", {324, 16, 462, 15}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"LBLMRG",
     4,
     "SP_MRG",
     {31, 140, 72, 15},
     "LOT NO :",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLMRG",
     11,
     "SP_MRG",
     {114, 116, 448, 15},
     "거 래 처 :",
     nullptr,
     Shown::Visible,
     Usable::Enabled},
    {"LBLMRG", 13, "SP_MRG", {0, 0, -1, -1}, "0", nullptr, Shown::Hidden, Usable::Enabled},
    {"LblLL_T", 1, "SP_MRG", {0, 0, -1, -1}, "LL_T", nullptr, Shown::Hidden, Usable::Enabled},
    {"BTN_STR", 0, "Picture4", {6, 6, 56, 53}, "", "A", Shown::Visible, Usable::Enabled},
    {"BTN_STR", 25, "Picture4", {321, 126, 56, 53}, "", "Z", Shown::Visible, Usable::Enabled},
    {"BTN_STR", 26, "Picture4", {384, 128, 245, 53}, "", "DELETE", Shown::Visible, Usable::Enabled},
    {"BTN_NUM", 12, "Picture4", {696, 6, 56, 173}, "", nullptr, Shown::Visible, Usable::Enabled},
    {"BTN_NUM", 10, "Picture4", {948, 6, 56, 53}, "", "-", Shown::Visible, Usable::Enabled},
    {"BTN_NUM", 0, "Picture4", {948, 126, 56, 53}, "", "0", Shown::Visible, Usable::Enabled},
    {"BTN_NUM", 11, "Picture4", {948, 66, 56, 53}, "", ".", Shown::Visible, Usable::Enabled},
};

// Reads the visible text of the three widget kinds that carry one: labels, buttons and line edits.
// Every other widget yields an empty string, which is why container rows in the table have "" as
// caption.
QString captionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<const QLineEdit*>(w))
        return box->text();
    return {};
}

// Packs a pixel in the same red-low order as backColorValue, so the two compare directly. Red
// 0xE9, green 0xE2, blue 0xE2 gives 0xE9 + 0xE2·256 + 0xE2·65536 = 0xE2E2E9.
quint32 pixelValue(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return quint32(c.red()) + 256u * quint32(c.green()) + 65536u * quint32(c.blue());
}

// The one of the four central panels that is in front at a point of Picture1.
QString panelInFront(StationForm& form, QPoint at)
{
    // The point is in Picture1's coordinates. childAt returns the topmost visible widget there,
    // and walking up the parents finds the panel that holds it. When the point hits nothing, or
    // hits a child of Picture1 outside the four panels (such as LBL), the walk ends at Picture1
    // and the result is "none".
    for (QWidget* w = form.Picture1()->childAt(at); w && w != form.Picture1();
         w = w->parentWidget())
        if (w == form.SP1() || w == form.SP2() || w == form.SPWORKER() || w == form.SPFAB_MERGE())
            return w->objectName();
    return QStringLiteral("none");
}

// Each test gets a freshly constructed form, so panel state and texts never carry over from one
// test to the next.
class StationFormTest : public ::testing::Test
{
protected:
    StationForm form;
};

TEST_F(StationFormTest, ControlsStandWhereTheLayoutPutsThem)
{
    // Every row of kControls is checked against the unshown, unplaced form. Positions are design
    // positions, because placePanelsAtStartup is never called here.
    for (const Expected& e : kControls) {
        // Failures are labelled like "LBLSTD(12)", which tells apart the several rows that share a
        // name.
        SCOPED_TRACE(
            QStringLiteral("%1(%2)").arg(QLatin1String(e.name)).arg(e.index).toStdString());
        QWidget* w = form.control(QString::fromLatin1(e.name), e.index);
        // ASSERT returns from the whole test body, so a control that is not found stops the rows
        // after it from being checked.
        ASSERT_NE(w, nullptr);
        // Rows with index < 0 must match the name exactly; indexed rows must carry the "_index"
        // suffix.
        EXPECT_EQ(w->objectName(),
                  e.index < 0 ? QString::fromLatin1(e.name)
                              : QStringLiteral("%1_%2").arg(QLatin1String(e.name)).arg(e.index));
        // Checked first so that the container comparison below never dereferences a null parent.
        ASSERT_NE(w->parentWidget(), nullptr);
        // The window's own controls stand in its 1024 x 768 layout area.
        if (qstrcmp(e.container, "FRMFAC") == 0)
            EXPECT_EQ(w->parentWidget(), form.clientArea());
        else
            EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(e.container));
        // A full rectangle compares position and size. A width below zero falls back to position
        // plus height, and a negative height as well skips the geometry.
        if (e.geometry.width() >= 0) {
            EXPECT_EQ(w->geometry(), e.geometry);
        } else if (e.geometry.height() >= 0) {
            EXPECT_EQ(w->pos(), e.geometry.topLeft());
            EXPECT_EQ(w->height(), e.geometry.height());
        }
        // The table holds UTF-8 text with Korean and Vietnamese captions, so it is decoded as
        // UTF-8, not Latin-1.
        EXPECT_EQ(captionOf(w), QString::fromUtf8(e.caption));
        // Only StationButton has a legend. qobject_cast gives null for any other widget, which
        // then counts as having an empty legend.
        const auto* button = qobject_cast<StationButton*>(w);
        EXPECT_EQ(button ? button->legend() : QString(),
                  e.legend ? QString::fromUtf8(e.legend) : QString());
        // isHidden is used rather than isVisible. The form is never shown in this test, so
        // isVisible would be false for every control, while isHidden reflects only each widget's
        // own hide flag.
        EXPECT_EQ(w->isHidden(), e.shown == Shown::Hidden);
        EXPECT_EQ(w->isEnabled(), e.usable == Usable::Enabled);
    }
}

TEST_F(StationFormTest, EveryCatalogueRowIsOneControlFoundByItsName)
{
    // Collects every catalogue object name so that a second row with the same name is reported.
    QSet<QString> names;
    for (const ControlSpec& entry : controlCatalogue()) {
        const QString name = entry.objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(names.contains(name)) << "two rows share a name";
        names.insert(name);
        // The catalogue name is UTF-8 bytes; control() gets it together with the row's index.
        QWidget* w = form.control(QString::fromUtf8(entry.name), entry.index);
        ASSERT_NE(w, nullptr);
        // Qt's own lookup by the full object name must land on the same widget that control()
        // returns. Two widgets sharing a name would make findChild ambiguous.
        EXPECT_EQ(form.findChild<QWidget*>(name), w);
        // A picture button shows its legend in the picture, never as a caption.
        if (entry.kind == ControlKind::PictureButton) {
            // The static_cast relies on every PictureButton row being built as a QPushButton.
            EXPECT_TRUE(static_cast<QPushButton*>(w)->text().isEmpty());
        }
    }
    // The forty keys of the strip.
    int keys = 0;
    // findChildren searches recursively and counts only buttons named BTN_. That is 27 letter keys
    // (BTN_STR 0 to 26) plus 13 number keys (BTN_NUM 0 to 12), which gives 40.
    for (QWidget* w : form.Picture4()->findChildren<QPushButton*>())
        keys += w->objectName().startsWith(QLatin1String("BTN_")) ? 1 : 0;
    EXPECT_EQ(keys, 40);
    for (int i = 0; i <= 26; ++i)
        EXPECT_NE(form.BTN_STR(i), nullptr) << i;
    for (int i = 0; i <= 12; ++i)
        EXPECT_NE(form.BTN_NUM(i), nullptr) << i;
    // One past the last letter key, and an unknown name with the default index, both give null
    // rather than a widget.
    EXPECT_EQ(form.control(QStringLiteral("BTN_STR"), 27), nullptr);
    EXPECT_EQ(form.control(QStringLiteral("NOSUCH")), nullptr);
}

// A form whose roster grid and hidden panels' controls are built after the
// first screen must end up as one built whole: the same controls, in the same
// places, stacking and focus order (which decides where Qt moves the focus),
// shown alike, the text boxes with their limits and modes, whether they are
// built when asked for, by an accessor that reaches one first, or while the
// worker panel is already on the screen.
TEST(StationFormBuildTest, ControlsBuiltLaterTakeTheirPlaceAsIfBuiltWithTheForm)
{
    // Qt moves the focus (Tab, a hidden or disabled focus widget, the window
    // activated) only among the widgets that take it: their order is what counts.
    const auto focusOrder = [](QWidget* form) {
        // Walks the focus chain from the form round to itself. It keeps only widgets that take
        // focus, each written as name/class so that two widgets sharing a name are told apart.
        QStringList order;
        for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus)
                order << w->objectName() + u'/' + QString::fromLatin1(w->metaObject()->className());
        return order;
    };
    // Every control under its container, in stacking order, as it stands.
    const auto placed = [](QWidget* form) {
        // For each widget it lists its direct widget children in children() order, which is their
        // stacking order from bottom to top. Each entry records geometry, background fill,
        // opaque-paint attribute and own hide flag, so any difference in building shows up as a
        // text difference.
        QStringList order;
        for (QWidget* w : form->findChildren<QWidget*>())
            for (QObject* child : w->children())
                if (auto* c = qobject_cast<QWidget*>(child))
                    order << QStringLiteral("%1>%2/%3 %4,%5 %6x%7 fill %8 opaque %9 shown %10")
                                 .arg(w->objectName(), c->objectName(),
                                      QString::fromLatin1(c->metaObject()->className()))
                                 .arg(c->x())
                                 .arg(c->y())
                                 .arg(c->width())
                                 .arg(c->height())
                                 .arg(c->autoFillBackground())
                                 .arg(c->testAttribute(Qt::WA_OpaquePaintEvent))
                                 .arg(!c->isHidden());
        return order;
    };
    struct Case {
        const char* name;
        bool byAccessor;
        bool workerPanelShown;
    };
    // Three ways of completing a deferred form. The deferred parts are built by explicit request,
    // by the first accessor that needs them, or after the worker panel and window are already on
    // screen.
    for (const Case& c :
         {Case{"built when asked", false, false}, Case{"built by the accessor", true, false},
          Case{"built with the worker panel on the screen", false, true}}) {
        SCOPED_TRACE(c.name);
        // The reference form, built whole by the default constructor.
        StationForm whole;
        // ScreenFirst builds only the first screen. The checks below prove that the roster grid,
        // every line edit and everything inside SPFAB_MERGE are still absent.
        StationForm later(nullptr, StationForm::Build::ScreenFirst);
        EXPECT_EQ(later.findChild<RosterGrid*>(), nullptr);
        // Of the first screen's controls, none lies in a hidden panel.
        EXPECT_TRUE(later.findChildren<QLineEdit*>().isEmpty());
        EXPECT_TRUE(later.SPFAB_MERGE()->children().isEmpty());
        // Both forms are shown with SPWORKER visible before building. Widgets then added to an
        // already visible parent stay hidden unless shown, and the shown-state comparison below
        // would catch that.
        if (c.workerPanelShown)
            for (StationForm* form : {&whole, &later}) {
                form->SPWORKER()->show();
                form->show();
            }
        // SS2() alone must trigger the whole deferred build, not just the grid, because the full
        // lists are compared next.
        if (c.byAccessor)
            ASSERT_NE(later.SS2(), nullptr);
        else
            later.buildDeferred();
        // Lists are joined into strings so that a failure prints the whole order side by side.
        EXPECT_EQ(focusOrder(&later).join(u'\n').toStdString(),
                  focusOrder(&whole).join(u'\n').toStdString());
        EXPECT_EQ(placed(&later).join(u'\n').toStdString(),
                  placed(&whole).join(u'\n').toStdString());
        // Visibility, font and column count of the grid must match the whole form's in every case.
        EXPECT_EQ(later.SS2()->isVisible(), whole.SS2()->isVisible());
        EXPECT_EQ(later.SS2()->font(), whole.SS2()->font());
        EXPECT_EQ(later.SS2()->columnCount(), whole.SS2()->columnCount());
        EXPECT_EQ(later.TXTPW()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(later.TXTPW()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
        for (int i = 0; i <= 1; ++i)
            EXPECT_EQ(later.TXTMEG_BARCODE(i)->maxLength(), 13);
        // The form's rosterCellTouched must relay the grid's cellTouched with the same arguments.
        // This proves the connection is made when the grid is built late.
        QSignalSpy touched(&later, &StationForm::rosterCellTouched);
        emit later.SS2()->cellTouched(2, 1);
        ASSERT_EQ(touched.size(), 1);
        EXPECT_EQ(touched.front(), QVariantList({2, 1}));
    }
}

TEST_F(StationFormTest, AccessorsReachTheNamedControls)
{
    // LBLSTD element 34 has SP_MRG as parent rather than SPSTD, as its kControls row also expects.
    EXPECT_EQ(form.LBLSTD(34)->parentWidget()->objectName(), QStringLiteral("SP_MRG"));
    EXPECT_EQ(form.LBLSTD(34)->objectName(), QStringLiteral("LBLSTD_34"));
    EXPECT_EQ(form.TXTMEG_BARCODE(1)->objectName(), QStringLiteral("TXTMEG_BARCODE_1"));
    EXPECT_EQ(form.cmdMOVE(0)->objectName(), QStringLiteral("cmdMOVE_0"));
    // The LblLL_ groups carry their own suffix as text, as the LblLL_F and LblLL_T rows show.
    EXPECT_EQ(form.LblLL_B(1)->text(), QStringLiteral("LL_B"));
    // The same element number in the LBLMRG and LBLSTD groups carries the same text.
    EXPECT_EQ(form.LBLMRG(6)->text(), form.LBLSTD(6)->text());
    EXPECT_EQ(form.SS2()->objectName(), QStringLiteral("SS2"));
    // The form itself is the FRMFAC container named in the table.
    EXPECT_EQ(form.objectName(), QStringLiteral("FRMFAC"));
}

TEST_F(StationFormTest, TextBoxesKeepTheirLimitsAndModes)
{
    // Both barcode boxes limit input to 13 characters. A 16-letter text keeps its first 13,
    // "ABCDEFGHIJKLM".
    for (int i = 0; i <= 1; ++i) {
        QLineEdit* roll = form.TXTMEG_BARCODE(i);
        EXPECT_EQ(roll->maxLength(), 13);
        roll->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
        EXPECT_EQ(roll->text(), QStringLiteral("ABCDEFGHIJKLM"));
    }
    // The truck number box has no such limit: all 40 characters stay.
    form.TXTTRUCK_NO()->setText(QString(40, QLatin1Char('7')));
    EXPECT_EQ(form.TXTTRUCK_NO()->text().size(), 40);

    QLineEdit* pw = form.TXTPW();
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    // The widget is passed to styleHint so that a hint applying to this one box is the one read.
    EXPECT_EQ(pw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pw), int('*'));
    EXPECT_TRUE(pw->alignment() & Qt::AlignHCenter);
    // Input methods are off for the password box.
    EXPECT_FALSE(pw->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(StationFormTest, FacesAndColoursFollowTheLayout)
{
    // The date label uses the station sans families at 18 pt bold.
    const QFont date = form.LBLDATE1()->font();
    EXPECT_EQ(date.families(), stationSansFamilies());
    EXPECT_DOUBLE_EQ(date.pointSizeF(), 18.0);
    EXPECT_TRUE(date.bold());
    // QFontInfo reports the face actually resolved, so this holds only when the station sans face
    // is available to the application.
    EXPECT_EQ(QFontInfo(date).family(), kStationSansFamily) << "the face is installed";
    EXPECT_EQ(form.TXTMEG_BARCODE(0)->font().families(), stationMonoFamilies());
    // Fractional point sizes such as 15.75 and 12.75 must survive exactly.
    EXPECT_DOUBLE_EQ(form.TXTMEG_BARCODE(0)->font().pointSizeF(), 15.75);
    EXPECT_DOUBLE_EQ(form.BTN_S(1)->font().pointSizeF(), 12.75);

    EXPECT_EQ(form.LBLDATE1()->palette().color(QPalette::WindowText), QColor(0x5A, 0x5A, 0x89));
    EXPECT_EQ(form.Rev_barcode()->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_EQ(form.LBLSTD(14)->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    // Label16 has no accessor and is reached through control() by name.
    EXPECT_EQ(form.control(QStringLiteral("Label16"))->palette().color(QPalette::WindowText),
              QColor(0, 0, 0xFF));
    // All four shift buttons and all four worker team buttons start in kNormalColor.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(backColorValue(form.BTN_S(i)), kNormalColor) << i;
        EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(i)), kNormalColor) << i;
    }
    // The keypad keys use this colour; the screen test reads it back on a key face.
    EXPECT_EQ(backColorValue(form.BTN_STR(5)), 0xE2E2E9u); // #E9E2E2 as R + 256·G + 65536·B
    EXPECT_EQ(backColorValue(form.lblEMP_PAGE()), 0xE0E0E0u);
    // 0x55A2A6 in R + 256·G + 65536·B order is red 0xA6, green 0xA2, blue 0x55.
    EXPECT_EQ(backColorValue(form.SP1()), 0x55A2A6u);
    // Timer1 is set up with 500 ms but not started by construction.
    EXPECT_EQ(form.Timer1()->interval(), 500);
    EXPECT_FALSE(form.Timer1()->isActive());
}

TEST_F(StationFormTest, VisibleCaptionsFitTheirBoxes)
{
    for (const ControlSpec& entry : controlCatalogue()) {
        // Only labels that start visible and have a non-empty catalogue caption are measured.
        if (entry.kind != ControlKind::Label || entry.start == Start::Hidden || !*entry.caption)
            continue;
        const QWidget* w = form.control(QString::fromUtf8(entry.name), entry.index);
        SCOPED_TRACE(w->objectName().toStdString());
        const QFontMetrics fm(w->font());
        // The caption's advance in the label's own font must not exceed the label width, so no
        // visible caption is cut.
        EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(entry.caption)), w->width());
        // The resolved pixel size may exceed the height by at most one pixel.
        EXPECT_LE(QFontInfo(w->font()).pixelSize(), w->height() + 1);
    }
    // The shift label holds the longest shift name.
    EXPECT_LE(QFontMetrics(form.LBLDN()->font()).horizontalAdvance(QStringLiteral("(Evening)")),
              form.LBLDN()->width());
}

TEST_F(StationFormTest, StartUpPlacementMovesFirstThenShowsTheIdlePanel)
{
    // workDateCaption formats the date as "yyyy / MM / dd"; here it gives "2024 / 03 / 07".
    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
    for (Panel* panel : {form.SP1(), form.SP2(), form.SPWORKER()})
        EXPECT_EQ(panel->pos(), QPoint(204, 66)) << panel->objectName().toStdString();
    // SPFAB_MERGE moves to (0, 62), covering nearly all of Picture1.
    EXPECT_EQ(form.SPFAB_MERGE()->pos(), QPoint(0, 62));
    EXPECT_EQ(form.SP1()->size(), QSize(602, 475)); // sizes stay as designed
    EXPECT_EQ(form.SPFAB_MERGE()->size(), QSize(1017, 505));
    // After placement only the idle panel SP1 counts as visible.
    EXPECT_TRUE(form.isPanelVisible(form.SP1()));
    EXPECT_FALSE(form.isPanelVisible(form.SP2()));
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_FALSE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("2024 / 03 / 07"));
    // The caption is written into LBLDATE, which stays hidden. The shown LBLDATE1 is left
    // untouched.
    EXPECT_TRUE(form.LBLDATE()->isHidden());
    // The shown labels keep their placeholders until the first clock refresh.
    EXPECT_EQ(form.LBLDATE1()->text(), QStringLiteral("9999 / 99 / 99"));
    EXPECT_EQ(form.LBLDN()->text(), QStringLiteral("(주)"));

    // A second call overwrites the caption with the new date.
    form.placePanelsAtStartup(workDateCaption(QDate(1999, 12, 31)));
    EXPECT_EQ(form.LBLDATE()->text(), QStringLiteral("1999 / 12 / 31"));
}

TEST_F(StationFormTest, MovePanelTakesTwips)
{
    // Arguments are twips at 15 per pixel: 1500 / 15 = 100 and 3015 / 15 = 201.
    form.movePanel(form.SP2(), 1500, 3015);
    EXPECT_EQ(form.SP2()->pos(), QPoint(100, 201));
}

class PanelStackingTest : public StationFormTest
{
protected:
    // Each stacking test starts from the placed, shown station with SP1 in front.
    void SetUp() override
    {
        form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
        form.showStation();
        // A point that all four central panels cover.
        centre = QPoint(500, 300);
    }
    // Names the panel in front at centre, or "none".
    QString front() { return panelInFront(form, centre); }
    // (500, 300) lies inside SP1, SP2 and SPWORKER, which span x 204 to 805 and y 66 to 540. It
    // also lies inside SPFAB_MERGE, which spans x 0 to 1016 and y 62 to 566.
    QPoint centre;
};

TEST_F(PanelStackingTest, IdlePanelIsTheBackdrop)
{
    EXPECT_EQ(front(), QStringLiteral("SP1"));
    // showStation also shows the keypad strip.
    EXPECT_TRUE(form.Picture4()->isVisible());
    form.hidePanel(form.SPWORKER()); // hiding a hidden panel changes nothing
    EXPECT_EQ(front(), QStringLiteral("SP1"));
}

TEST_F(PanelStackingTest, PasswordPanelComesOverCheckingAndLeavesItUnchanged)
{
    // The checking panel comes in front of the idle panel. Its truck number box then gets a text
    // that must outlive the panel changes below.
    form.showPanel(form.SPFAB_MERGE());
    form.TXTTRUCK_NO()->setText(QStringLiteral("51C-12345"));
    EXPECT_EQ(front(), QStringLiteral("SPFAB_MERGE"));

    // The password panel comes over the checking panel, which stays visible behind it.
    form.showPanel(form.SP2());
    EXPECT_EQ(front(), QStringLiteral("SP2"));
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE()));

    form.hidePanel(form.SP2());
    // showPanel on a panel that is already visible does not raise it, so SP1 stays behind
    // SPFAB_MERGE.
    form.showPanel(form.SP1()); // already visible: stays behind
    EXPECT_EQ(front(), QStringLiteral("SPFAB_MERGE"));
    // Showing and hiding other panels leaves the checking panel's contents as they were.
    EXPECT_EQ(form.TXTTRUCK_NO()->text(), QStringLiteral("51C-12345"));
}

TEST_F(PanelStackingTest, ShowingAVisiblePanelKeepsTheOrder)
{
    form.showPanel(form.SPFAB_MERGE());
    form.showPanel(form.SP2());
    // Showing an already visible panel again keeps it behind SP2.
    form.showPanel(form.SPFAB_MERGE());
    EXPECT_EQ(front(), QStringLiteral("SP2"));
}

TEST_F(PanelStackingTest, IdleReturnLeavesTheCheckingPanelInFront)
{
    form.showPanel(form.SPFAB_MERGE());
    form.showPanel(form.SPWORKER());
    form.showPanel(form.SP2());
    // SP1 is already visible, so this call leaves it at the back.
    form.showPanel(form.SP1());
    form.hidePanel(form.SP2());
    form.hidePanel(form.SPWORKER());
    // After SP2 and SPWORKER are hidden, the checking panel is still visible and is the frontmost
    // visible panel.
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_EQ(front(), QStringLiteral("SPFAB_MERGE"));
}

TEST_F(PanelStackingTest, WorkerPanelOpenedFromCheckingClosesBackToIt)
{
    form.showPanel(form.SPFAB_MERGE());
    form.showPanel(form.SPWORKER());
    EXPECT_EQ(front(), QStringLiteral("SPWORKER"));
    // Hiding the worker panel uncovers whatever visible panel lay under it, here SPFAB_MERGE.
    form.hidePanel(form.SPWORKER());
    EXPECT_EQ(front(), QStringLiteral("SPFAB_MERGE"));

    // From the idle screen the worker panel closes back to the idle picture.
    form.hidePanel(form.SPFAB_MERGE());
    form.showPanel(form.SPWORKER());
    form.hidePanel(form.SPWORKER());
    EXPECT_EQ(front(), QStringLiteral("SP1"));
}

TEST_F(PanelStackingTest, HiddenPanelShownAgainComesBackInFront)
{
    form.showPanel(form.SP2());
    form.showPanel(form.SPFAB_MERGE()); // checking panel shown over the password panel
    EXPECT_EQ(front(), QStringLiteral("SPFAB_MERGE"));
    // A panel hidden and shown again is raised above the panels still visible.
    form.hidePanel(form.SP2());
    form.showPanel(form.SP2());
    EXPECT_EQ(front(), QStringLiteral("SP2"));
}

TEST_F(PanelStackingTest, TouchesReachThePanelTouchedAndNoOther)
{
    form.showPanel(form.SPWORKER());
    // Counts clicks reported by the worker panel itself.
    QSignalSpy worker(form.SPWORKER(), &Panel::clicked);
    // SSPanel26 has no accessor and is reached by name; it must be a Panel to carry the clicked
    // signal.
    auto* inner = qobject_cast<Panel*>(form.control(QStringLiteral("SSPanel26")));
    ASSERT_NE(inner, nullptr);
    QSignalSpy innerPanel(inner, &Panel::clicked);

    // The frame strip around the inner panel is the worker panel's own.
    QTest::mouseClick(form.SPWORKER(), Qt::LeftButton, {}, QPoint(3, 200));
    // The click at x = 3 lands on the worker panel's own frame, outside the inner panel.
    EXPECT_EQ(worker.size(), 1);
    // A touch on the inner panel, or on a caption in it, is not.
    QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(300, 60));
    // Label12 is element 0 of its group, inside SSPanel26.
    QWidget* caption = form.control(QStringLiteral("Label12"), 0);
    QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(5, 5));
    // Neither the click on the inner panel nor the one on its caption reaches the worker panel.
    EXPECT_EQ(worker.size(), 1);
    // Only at least one inner click is demanded, so a caption touch may or may not also count for
    // the inner panel.
    EXPECT_GE(innerPanel.size(), 1);

    QSignalSpy doubled(form.LBL(), &TouchLabel::doubleClicked);
    // Point (10, 10) of LBLDN, mapped into Picture1, is (204, 22). That lies inside LBL's
    // rectangle (182, 12, 288 × 45).
    const QPoint overShift = form.LBLDN()->mapTo(form.LBL()->parentWidget(), QPoint(10, 10));
    // childAt returning LBL proves that LBL stacks above LBLDN at that point.
    EXPECT_EQ(form.Picture1()->childAt(overShift), form.LBL())
        << "the touch area lies over the shift label";
    // The same point in LBL's own coordinates is (22, 10).
    QTest::mouseDClick(form.LBL(), Qt::LeftButton, {},
                       form.LBL()->mapFrom(form.Picture1(), overShift));
    EXPECT_EQ(doubled.size(), 1);
    // The touch area does not reach over the shift button BTN_S(1).
    EXPECT_EQ(form.Picture1()->childAt(form.BTN_S(1)->geometry().center()), form.BTN_S(1));
}

// The panels' bevel is filled as rows and columns: the pixels must be the ones
// Qt's qDrawShadePanel strokes as lines, for every panel of the form (and a
// few sizes beyond), whatever lies under it.
TEST(PanelBevelTest, FilledBevelIsTheShadePanelsPixels)
{
    // One size and face per Panel row of the catalogue. Sizes are converted from catalogue twips,
    // and faces are parsed from the colour names in back.
    std::vector<std::pair<QSize, QColor>> panels;
    for (const ControlSpec& c : controlCatalogue())
        if (c.kind == ControlKind::Panel)
            panels.emplace_back(QSize(twips(c.width), twips(c.height)),
                                QColor(QString::fromLatin1(c.back)));
    // Extra boxes down to 5 × 5, where the two 2-pixel bevel lines nearly meet.
    for (const QSize size : {QSize(5, 5), QSize(6, 40), QSize(40, 6)})
        panels.emplace_back(size, QColor(0xE0, 0xE0, 0xE0));
    for (const auto& [size, face] : panels) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(face.name())
                         .toStdString());
        // The box sits at (3, 4) inside a margin of 8 pixels, so bevel pixels drawn outside the
        // box would land on the fill and show as a difference.
        const QRect box(QPoint(3, 4), size);
        QImage stroked(size + QSize(8, 8), QImage::Format_RGB32);
        // Both images start from the same odd fill, so every pixel the bevel does not touch must
        // stay that fill in both.
        stroked.fill(QColor(0x12, 0x34, 0x56));
        QImage filled = stroked.copy();
        {
            // The reference palette gives lighter(150) and darker(170) of the face as the light
            // and dark lines. qDrawShadePanel is called sunken, with line width 2 and no fill.
            QPalette bevel;
            bevel.setColor(QPalette::Light, face.lighter(150));
            bevel.setColor(QPalette::Dark, face.darker(170));
            QPainter p(&stroked);
            qDrawShadePanel(&p, box, bevel, false, 2);
        }
        {
            QPainter p(&filled);
            drawPanelBevel(p, box, face, 2);
        }
        // QImage equality compares every pixel.
        EXPECT_TRUE(filled == stroked);
    }
}

TEST(BackColourTest, ValueRoundTripsAndShowsOnScreen)
{
    StationForm form;
    QPushButton* button = form.BTN_S(2);
    // Covers both state colours, an arbitrary value, and the extremes black 0 and white 0xFFFFFF.
    for (const quint32 value : {kSelectedColor, kNormalColor, 0x123456u, 0u, 0xFFFFFFu}) {
        // setBackColor takes the packed R + 256·G + 65536·B value, and backColorValue must return
        // it unchanged.
        setBackColor(button, value);
        EXPECT_EQ(backColorValue(button), value);
        // The face inside the bevel wears the colour.
        const QImage image = button->grab().toImage();
        // Pixel (4, 4) lies inside the button's bevel, so it shows the face colour itself.
        EXPECT_EQ(pixelValue(image, 4, 4), value);
    }
    // The hidden team buttons carry colours too.
    setBackColor(form.cmdWORKER_TEAM(3), kSelectedColor);
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(3)), kSelectedColor);
    // Setting the colour neither shows the hidden team button nor is lost on it.
    EXPECT_TRUE(form.cmdWORKER_TEAM(3)->isHidden());
}

class RosterGridTest : public ::testing::Test
{
protected:
    // SS2() on a fully built form always gives the grid.
    void SetUp() { grid = form.SS2(); }
    StationForm form;
    RosterGrid* grid = nullptr;
};

TEST_F(RosterGridTest, CellsAreNumberedFromOneAndKeepTheirText)
{
    // The roster has 5 rows. Cells are addressed as (column, row) from 1, for 16 columns and 5
    // rows.
    EXPECT_EQ(grid->maxRows(), 5);
    const QString two = QStringLiteral("Lan\r\n(123)");
    // The stored text includes a carriage return and line feed; cellText must give it back
    // unchanged.
    grid->setCellText(2, 1, two);
    // Leading and trailing spaces are kept.
    grid->setCellText(1, 1, QStringLiteral(" 123 "));
    grid->setCellText(16, 5, QStringLiteral("last"));
    EXPECT_EQ(grid->cellText(2, 1), two);
    EXPECT_EQ(grid->cellText(1, 1), QStringLiteral(" 123 "));
    EXPECT_EQ(grid->cellText(16, 5), QStringLiteral("last"));
    // Roster cell (2, 1) is the table item at row 0, column 1.
    EXPECT_EQ(grid->item(0, 1)->text(), two); // the roster's column 2 is the table's column 1
    EXPECT_EQ(grid->cellText(3, 3), QString());
    // The headers and cells beyond the grid hold nothing.
    grid->setCellText(0, 1, QStringLiteral("x"));
    grid->setCellText(17, 1, QStringLiteral("x"));
    grid->setCellText(2, 6, QStringLiteral("x"));
    EXPECT_EQ(grid->cellText(0, 1), QString());
    EXPECT_EQ(grid->cellText(17, 1), QString());
    EXPECT_EQ(grid->cellText(2, 6), QString());

    // The two-line text shows as two lines, without the carriage return.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The delegate's display text must hold no carriage return.
    const QString shown = delegate->displayText(two, QLocale());
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    // The line feed may appear as "\n" or as the Unicode line separator; either way the text shows
    // as the two lines "Lan" and "(123)".
    EXPECT_EQ(shown.split(QRegularExpression(QStringLiteral("[\n\u2028]"))),
              (QStringList{"Lan", "(123)"}));

    // Dropping to 0 rows and back to 5 clears the cells.
    grid->setMaxRows(0);
    grid->setMaxRows(5);
    EXPECT_EQ(grid->cellText(2, 1), QString());
    // Rows 1 and 5 get the same height units and must end up the same pixel height, above 40
    // pixels for 60 units.
    grid->setRowHeightUnits(1, 60);
    grid->setRowHeightUnits(5, 60);
    EXPECT_EQ(grid->rowHeight(0), grid->rowHeight(4));
    EXPECT_GT(grid->rowHeight(0), 40);
}

TEST_F(RosterGridTest, PagesShowFourDisplayColumnsFillingTheWidth)
{
    form.showStation();
    form.showPanel(form.SPWORKER());
    // Roster column c is table column c - 1. The shown columns' widths must add up exactly to the
    // viewport width, with no gap or scroll.
    auto shownColumns = [this] {
        QList<int> shown;
        int width = 0;
        for (int col = 1; col <= 16; ++col)
            if (!grid->isColumnHidden(col - 1)) {
                shown << col;
                width += grid->columnWidth(col - 1);
            }
        EXPECT_EQ(width, grid->viewport()->width());
        return shown;
    };
    EXPECT_EQ(grid->firstVisibleColumn(), 1);
    // From first column 1, only the even roster columns 2, 4, 6 and 8 show; the odd ones are
    // hidden.
    EXPECT_EQ(shownColumns(), (QList<int>{2, 4, 6, 8}));
    grid->setFirstVisibleColumn(9);
    EXPECT_EQ(grid->firstVisibleColumn(), 9);
    // From 9, the page shows 10, 12, 14 and 16.
    EXPECT_EQ(shownColumns(), (QList<int>{10, 12, 14, 16}));
    grid->setFirstVisibleColumn(1);
    EXPECT_EQ(shownColumns(), (QList<int>{2, 4, 6, 8}));

    // Header items are numbered by table column: 1 and 7 are roster columns 2 and 8 and carry team
    // names, while 9 (roster column 10) is empty.
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("1검단실"));
    EXPECT_EQ(grid->horizontalHeaderItem(7)->text(), QStringLiteral("4검단실"));
    EXPECT_EQ(grid->horizontalHeaderItem(9)->text(), QString());
}

TEST_F(RosterGridTest, TouchReportsColumnAndRowAndActiveCellMarksOrClears)
{
    form.showStation();
    form.showPanel(form.SPWORKER());
    QSignalSpy touched(grid, &RosterGrid::cellTouched);

    grid->setCellText(4, 2, QStringLiteral("Lan\r\n(123)"));
    // Table index (1, 3) is roster column 4, row 2, the cell filled just above. The click is
    // reported as (4, 2).
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 3)).center());
    ASSERT_EQ(touched.size(), 1);
    EXPECT_EQ(touched.at(0).at(0).toInt(), 4);
    EXPECT_EQ(touched.at(0).at(1).toInt(), 2);

    grid->setFirstVisibleColumn(9);
    // On the second page, table index (4, 9) is roster column 10, row 5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(4, 9)).center());
    ASSERT_EQ(touched.size(), 2);
    EXPECT_EQ(touched.at(1).at(0).toInt(), 10);
    EXPECT_EQ(touched.at(1).at(1).toInt(), 5);

    // Active cell (12, 3) is the table's current cell at row 2, column 11.
    grid->setActiveCell(12, 3);
    EXPECT_EQ(grid->activeCol(), 12);
    EXPECT_EQ(grid->activeRow(), 3);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 11);
    // (0, 0) clears the active cell and leaves nothing selected.
    grid->setActiveCell(0, 0);
    EXPECT_EQ(grid->activeCol(), 0);
    EXPECT_EQ(grid->activeRow(), 0);
    EXPECT_TRUE(grid->selectedItems().isEmpty());
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
}

TEST_F(RosterGridTest, RepaintCanBeSuspendedAndResumed)
{
    EXPECT_FALSE(grid->repaintSuspended());
    // suspendRepaint and resumeRepaint toggle the flag read by repaintSuspended.
    grid->suspendRepaint();
    EXPECT_TRUE(grid->repaintSuspended());
    grid->resumeRepaint();
    EXPECT_FALSE(grid->repaintSuspended());
}

TEST(StationScreenTest, WindowFillsTheScreenAndShowsThePictures)
{
    StationForm form;
    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
    form.showStation();
    // Lets the show take effect before the window is measured and grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // The frameless window stands at the screen's origin at 1024 × 768.
    EXPECT_EQ(form.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_TRUE(form.isVisible());

    const QImage screen = form.grab().toImage();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    QSet<QRgb> colours;
    // Sampling every 7th pixel in both directions must find more than 100 distinct colours.
    for (int y = 0; y < screen.height(); y += 7)
        for (int x = 0; x < screen.width(); x += 7)
            colours.insert(screen.pixel(x, y));
    EXPECT_GT(colours.size(), 100) << "a blank or flat window";

    // The keypad strip between its keys, a key face, and the idle picture.
    EXPECT_EQ(pixelValue(screen, 4 + 2, 572 + 2), 0x404040u);
    // (14, 582) is 4 pixels inside BTN_STR(0), on the key face colour 0xE2E2E9.
    EXPECT_EQ(pixelValue(screen, 4 + 6 + 4, 572 + 6 + 4), 0xE2E2E9u);
    // Picture2's origin in the window. Its 554 × 442 design area is sampled every 5th pixel for
    // more than 50 colours.
    const QPoint idle = form.control(QStringLiteral("Picture2"))->mapTo(&form, QPoint(0, 0));
    QSet<QRgb> idleColours;
    for (int y = 0; y < 442; y += 5)
        for (int x = 0; x < 554; x += 5)
            idleColours.insert(screen.pixel(idle.x() + x, idle.y() + y));
    EXPECT_GT(idleColours.size(), 50) << "the idle picture is missing";
}

TEST(StationScreenTest, BackgroundDrawnForPartsMatchesTheWholePicture)
{
    // The background is drawn only as far as the part being painted: each
    // part must come out exactly as in the picture drawn whole, also where a
    // slanted name only grazes it.
    QImage whole(1024, 768, QImage::Format_RGB32);
    {
        // The reference: the whole background drawn for the whole region.
        QPainter p(&whole);
        drawBackground(p, QRegion(whole.rect()));
    }
    // Thin strips across the whole picture cross the edges of many names.
    QList<QRect> parts = {QRect(0, 0, 1024, 62), QRect(300, 200, 3, 3)};
    // Horizontal strips 3 pixels high every 67 pixels from y = 70, and vertical strips at x = 100,
    // 501 and 902.
    for (int y = 70; y < 768; y += 67)
        parts << QRect(0, y, 1024, 3);
    for (int x = 100; x < 1024; x += 401)
        parts << QRect(x, 0, 3, 768);
    for (const QRect& part : parts) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height())
                         .toStdString());
        // Each piece starts black and is clipped to its part. Only the part's own pixels are
        // compared, and each must equal the whole picture's.
        QImage piece(1024, 768, QImage::Format_RGB32);
        piece.fill(Qt::black);
        {
            QPainter p(&piece);
            p.setClipRect(part);
            drawBackground(p, QRegion(part));
        }
        int differing = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                differing += piece.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST(StationScreenTest, ChangedLabelsAndTextBoxesLeaveTheScreenAsAFreshPaintWould)
{
    // Text boxes and the labels on a panel's face are painted alone when they
    // change, without the panel beneath: what reaches the screen must be what
    // painting the whole window anew gives.
    StationForm form;
    form.placePanelsAtStartup(workDateCaption(QDate(2024, 3, 7)));
    form.showStation();
    QApplication::processEvents();
    // The idle panel is hidden and the checking panel shown, so its labels and text boxes are on
    // screen when they change.
    form.hidePanel(form.SP1());
    form.showPanel(form.SPFAB_MERGE());
    QApplication::processEvents();
    int step = 0;
    // Three rounds: mixed-script text, one letter, then empty text. Each replaces the previous
    // round's contents on the same controls.
    for (const QString& text :
         {QStringLiteral("ACME 거래처 Việt"), QStringLiteral("B"), QString()}) {
        SCOPED_TRACE(step);
        // Elements 8 to 12 of both label groups get the round's text.
        for (int element = 8; element <= 12; ++element) {
            form.LBLSTD(element)->setText(text);
            form.LBLMRG(element)->setText(text);
        }
        form.LBLMRG(15)->setText(QString::number(step * 13));
        form.Rev_barcode()->setText(text);
        form.LBLROLL1()->setText(QString::number(step));
        form.LBLDN()->setText(step % 2 ? QStringLiteral("(Night)") : QStringLiteral("(Day)"));
        // The barcode box is enabled on odd rounds only, so both enabled and disabled boxes are
        // repainted.
        form.TXTMEG_BARCODE(1)->setEnabled(step % 2 == 1);
        form.TXTMEG_BARCODE(1)->setText(text);
        form.TXTTRUCK_NO()->setText(QString::number(step * 7));
        // Lets every pending partial repaint reach the window before it is read back.
        QApplication::processEvents();
        // grabWindow reads what is on the screen after the partial repaints; grab() below paints
        // the whole window anew.
        const QImage screen =
            form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(screen.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                differing += screen.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        // Every pixel must agree, so no partial repaint may leave a trace.
        EXPECT_EQ(differing, 0);
        ++step;
    }
}

TEST(StationScreenTest, PasswordBoxLooksAsItsStyleSheetDrewIt)
{
    // The password box is drawn by hand; a style sheet drew it before, and
    // the operator must see the same box, whatever it holds.
    StationForm form;
    QLineEdit* box = form.TXTPW();
    QLineEdit sheet;
    // The reference box is drawn by Qt's style sheet engine with the border, padding, colours and
    // password character given here.
    sheet.setStyleSheet(QStringLiteral(
        "QLineEdit { border: 2px inset #9A9A9A; padding: 0px 2px; background: #FFFFFF; "
        "color: #000000; } QLineEdit:disabled { background: #F4F4F4; color: #808080; } "
        "QLineEdit { lineedit-password-character: 42; }"));
    // Zero text margins, plus the box's font, alignment, echo mode and size copied below, leave
    // only the drawing itself to compare.
    sheet.setTextMargins(0, 0, 0, 0);
    sheet.setFont(box->font());
    sheet.setAlignment(box->alignment());
    sheet.setEchoMode(QLineEdit::Password);
    sheet.resize(box->size());
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {{"", true}, {"39", true}, {"1234567890AB", true}, {"12", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (QLineEdit* edit : {box, &sheet}) {
            edit->setText(QString::fromUtf8(c.text));
            edit->setEnabled(c.enabled);
        }
        // Both boxes hold the same state when grabbed and must match pixel for pixel.
        const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage wanted = sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), wanted.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != wanted.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST(StationScreenTest, PictureLegendsAreDrawnAndNotCut)
{
    StationForm form;
    form.showStation();
    QList<QPushButton*> pictured;
    for (const ControlSpec& entry : controlCatalogue())
        if (entry.kind == ControlKind::PictureButton)
            pictured << static_cast<QPushButton*>(
                form.control(QString::fromUtf8(entry.name), entry.index));
    // 40 keypad keys plus 6 further picture buttons.
    ASSERT_EQ(pictured.size(), 40 + 6); // keys, page arrows, close, exit, OK, cancel
    for (QPushButton* button : pictured) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Some picture buttons start hidden, such as cmdMOVE, and are shown so that grab paints
        // them.
        button->show();
        const QImage image = button->grab().toImage();
        // The face colour as set, in the same packing as pixelValue.
        const quint32 face = backColorValue(button);
        int ink = 0;
        // Inside a 3-pixel margin, more than 20 pixels must differ from the face, which shows that
        // a legend was drawn.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                ink += pixelValue(image, x, y) != face ? 1 : 0;
        EXPECT_GT(ink, 20) << "no legend drawn";
        // A legend that fits leaves the face plain just inside the bevel.
        for (int y = 3; y < image.height() - 3; ++y) {
            EXPECT_EQ(pixelValue(image, 3, y), face) << "left edge, row " << y;
            EXPECT_EQ(pixelValue(image, image.width() - 4, y), face) << "right edge, row " << y;
        }
        for (int x = 3; x < image.width() - 3; ++x) {
            EXPECT_EQ(pixelValue(image, x, 3), face) << "top edge, column " << x;
            EXPECT_EQ(pixelValue(image, x, image.height() - 4), face)
                << "bottom edge, column " << x;
        }
    }
}

} // namespace
