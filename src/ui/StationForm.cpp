#include "ui/StationForm.h"

#include "ui/ControlCatalogue.h"
#include "ui/StationWidgets.h"
#include "ui/pictures/StationPictures.h"

#include <QApplication>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <span>
#include <utility>

// ---------------------------------------------------------------------------
// Colours

namespace
{

QColor colorOfValue(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 valueOfColor(const QColor& color)
{
    return quint32(color.red()) + 256u * quint32(color.green()) + 65536u * quint32(color.blue());
}

QColor colorOfText(const char* hex)
{
    return QColor(QString::fromLatin1(hex));
}

bool paintsButtonFace(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

} // namespace

quint32 backColorValue(const QWidget* widget)
{
    return valueOfColor(
        widget->palette().color(paintsButtonFace(widget) ? QPalette::Button : QPalette::Window));
}

void setBackColor(QWidget* widget, quint32 value)
{
    // The forty keys lie on one strip in one colour: the palette made for
    // the first is given to the next ones as well, when their own palette is
    // the one it was made from, instead of a fresh copy of every colour each.
    static QPalette madeFrom;
    static QPalette made;
    static quint32 madeFor = 0;
    const QPalette& own = widget->palette();
    if (madeFor != value || own.resolveMask() != madeFrom.resolveMask() || own != madeFrom) {
        madeFrom = own;
        made = own;
        const QColor color = colorOfValue(value);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            made.setColor(group, QPalette::Button, color);
            made.setColor(group, QPalette::Window, color);
        }
        madeFor = value;
    }
    widget->setPalette(made);
    if (!paintsButtonFace(widget))
        widget->setAutoFillBackground(true);
    widget->update();
}

// ---------------------------------------------------------------------------
// StationForm

namespace
{

constexpr int kScreenWidth = StationForm::kLayoutSize.width();
constexpr int kScreenHeight = StationForm::kLayoutSize.height();

Qt::Alignment alignmentOf(Align align)
{
    switch (align) {
    case Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The password box's style: the application's, but for the character that
// stands for each one typed.
class PasswordStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QWidget* createControl(const ControlSpec& entry, QWidget* parent)
{
    switch (entry.kind) {
    case ControlKind::PictureBox:
        return new PictureBox(parent);
    case ControlKind::Panel:
        return new Panel(parent);
    case ControlKind::Label:
        return new StationLabel(parent);
    case ControlKind::TouchLabel:
        return new TouchLabel(parent);
    case ControlKind::TextBox:
        return new StationTextBox(parent);
    case ControlKind::Button:
        return new StationButton(Picture::None, parent);
    case ControlKind::PictureButton:
        return new StationButton(entry.picture, parent);
    case ControlKind::Grid:
        return new RosterGrid(parent);
    case ControlKind::Line:
        return new QWidget(parent);
    }
    return new QWidget(parent);
}

void applySpec(const ControlSpec& entry, QWidget* w)
{
    w->setObjectName(entry.objectName());
    w->setGeometry(twips(entry.left), twips(entry.top), twips(entry.width),
                   qMax(1, twips(entry.height)));
    if (entry.face != Face::None)
        w->setFont(stationFont(entry.face, entry.points, entry.bold));
    if (entry.fore) {
        QPalette pal = w->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::WindowText, colorOfText(entry.fore));
            pal.setColor(group, QPalette::ButtonText, colorOfText(entry.fore));
            pal.setColor(group, QPalette::Text, colorOfText(entry.fore));
        }
        w->setPalette(pal);
    }
    if (entry.back) {
        const QColor back = colorOfText(entry.back);
        setBackColor(w, valueOfColor(back));
    }
    const QString caption = QString::fromUtf8(entry.caption);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignmentOf(entry.align));
        label->setText(caption);
    } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
        box->setText(caption);
        box->setAlignment(alignmentOf(entry.align));
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(caption);
        if (auto* pictured = qobject_cast<StationButton*>(w); pictured && entry.legend)
            pictured->setLegend(QString::fromUtf8(entry.legend));
    }
    if (entry.start == Start::Disabled || entry.start == Start::HiddenDisabled)
        w->setEnabled(false);
    if (entry.start == Start::Hidden || entry.start == Start::HiddenDisabled)
        w->hide();
}

// Controls that cover every pixel of their box are marked so, and Qt paints
// them alone when they change instead of the panel beneath them first (whose
// bevel would be drawn again under every changed label or text box):
//  - the text boxes, whose style fills their box and frames it solid;
//  - the labels lying on the flat face of a panel, clear of its bevel and of
//    every other control there: filled with the panel's own face colour, they
//    look exactly as before.
void markOpaqueControls(QWidget* form)
{
    for (QLineEdit* box : form->findChildren<QLineEdit*>()) {
        box->ensurePolished(); // marked after its style's polish, which may clear it
        box->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    for (QLabel* label : form->findChildren<QLabel*>()) {
        auto* panel = qobject_cast<Panel*>(label->parentWidget());
        if (!panel || !panel->autoFillBackground() || label->autoFillBackground() ||
            !panel->contentsRect().contains(label->geometry()))
            continue;
        bool clear = true;
        for (QObject* child : panel->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (other && other != label && !other->isWindow() &&
                other->geometry().intersects(label->geometry())) {
                clear = false;
                break;
            }
        }
        if (clear)
            label->setAutoFillBackground(true);
    }
}

} // namespace

StationForm::StationForm(QWidget* parent, Build build)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FRMFAC"));
    setWindowTitle(QStringLiteral("TALVIX VIET"));
    // The screen is laid out for 1024 x 768. On a larger panel the window
    // fills the screen in its frame colour and the layout's area stands in its
    // centre (scaled to fit by the application); never smaller than the layout.
    setMinimumSize(kScreenWidth, kScreenHeight);
    resize(kScreenWidth, kScreenHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(pal);
    setFont(stationFont(Face::Gulim, 9, false));
    clientArea_ = new QWidget(this);
    clientArea_->setGeometry(0, 0, kScreenWidth, kScreenHeight);

    controls_.insert(objectName(), this);
    // Containers whose controls a ScreenFirst form leaves for later.
    std::vector<std::string_view> later;
    const auto isLater = [&later](const char* container) {
        return std::find(later.begin(), later.end(), std::string_view(container)) != later.end();
    };
    for (const ControlSpec& entry : controlCatalogue()) {
        if (build == Build::ScreenFirst &&
            (entry.kind == ControlKind::Grid || isLater(entry.container))) {
            deferred_.push_back(&entry);
            later.push_back(entry.name); // and what lies inside it
            continue;
        }
        QWidget* w = createControl(entry, containerOf(entry));
        applySpec(entry, w);
        addControl(entry, w);
        if (build == Build::ScreenFirst && entry.kind == ControlKind::Panel &&
            (entry.start == Start::Hidden || entry.start == Start::HiddenDisabled))
            later.push_back(entry.name);
    }
    if (deferred_.empty())
        finishControls();

    for (const ControlSpec& entry : controlCatalogue())
        if (entry.kind == ControlKind::PictureBox && entry.picture != Picture::None)
            if (auto* box =
                    qobject_cast<PictureBox*>(control(QString::fromUtf8(entry.name), entry.index)))
                box->setPicture(entry.picture);
    // The main area takes the focus only when the station gives it (the roster
    // load does): a touch on a label or panel must leave a roll field focused,
    // or the next scan would go nowhere.
    Picture1()->setFocusPolicy(Qt::NoFocus);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(500);
}

StationForm::~StationForm() = default;

void StationForm::finishControls()
{
    if (finished_)
        return;
    finished_ = true;
    // The text boxes: sunken, one line high, the scanner's fields limited.
    // The password box shows "*" for each character through a style of its
    // own, which the form owns: a style sheet did it before, and with it came
    // Qt's style sheet engine, half a megabyte of code and caches at start-up.
    if (auto* box = qobject_cast<StationTextBox*>(TXTPW()))
        box->setBorder(StationTextBox::Border::Mitred);
    auto* passwordStyle = new PasswordStyle(QApplication::style()->name());
    passwordStyle->setParent(this); // goes after the controls
    TXTPW()->setStyle(passwordStyle);
    markOpaqueControls(this);
    TXTPW()->setEchoMode(QLineEdit::Password);
    TXTPW()->setAttribute(Qt::WA_InputMethodEnabled, false);
    TXTPW()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText);
    for (int i = 0; i <= 1; ++i) {
        TXTMEG_BARCODE(i)->setMaxLength(13);
        TXTMEG_BARCODE(i)->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferUppercase |
                                               Qt::ImhNoPredictiveText);
    }
}

QWidget* StationForm::containerOf(const ControlSpec& entry) const
{
    // The window's own controls stand in the layout's area.
    QWidget* container = qstrcmp(entry.container, "FRMFAC") == 0
                             ? clientArea_
                             : controls_.value(QString::fromUtf8(entry.container));
    Q_ASSERT_X(container, "StationForm", entry.container);
    return container;
}

void StationForm::addControl(const ControlSpec& entry, QWidget* w)
{
    controls_.insert(w->objectName(), w);
    std::vector<QWidget*>& entries = byName_[std::string_view(entry.name)];
    const size_t slot = size_t(entry.index + 1);
    if (entries.size() <= slot)
        entries.resize(slot + 1, nullptr);
    entries[slot] = w;
    if (auto* grid = qobject_cast<RosterGrid*>(w))
        connect(grid, &RosterGrid::cellTouched, this, &StationForm::rosterCellTouched);
}

void StationForm::buildDeferred()
{
    const std::vector<const ControlSpec*> pending = std::exchange(deferred_, {});
    if (pending.empty())
        return;
    const std::span<const ControlSpec> catalogue = controlCatalogue();
    for (const ControlSpec* entry : pending) {
        QWidget* w = createControl(*entry, containerOf(*entry));
        applySpec(*entry, w);
        addControl(*entry, w);
        // Built with the form, it would show with its container; built into a
        // container already on the screen, Qt leaves it hidden until shown.
        if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
        // Built with the form, it would also lie under the controls of its
        // container built after it, and come in the focus order after the
        // controls built before it: of those, what counts is the last one
        // that takes the focus, as Qt moves the focus only among such.
        const auto at = catalogue.begin() + (entry - catalogue.data());
        for (auto later = at + 1; later != catalogue.end(); ++later)
            if (qstrcmp(later->container, entry->container) == 0)
                if (QWidget* above = controlByName(later->name, later->index)) {
                    w->stackUnder(above);
                    break;
                }
        for (auto earlier = at; earlier != catalogue.begin();) {
            --earlier;
            QWidget* before = controlByName(earlier->name, earlier->index);
            if (before && before->focusPolicy() != Qt::NoFocus) {
                QWidget::setTabOrder(before, w);
                break;
            }
        }
    }
    finishControls();
    emit deferredControlsBuilt();
}

void StationForm::showStation()
{
    // The whole screen also where no window manager makes a window full
    // screen (the kiosk's display, Xvfb, the offscreen platform).
    const QSize screenSize = screen() ? screen()->geometry().size() : kLayoutSize;
    setGeometry(QRect(QPoint(0, 0), screenSize.expandedTo(kLayoutSize)));
    showFullScreen();
}

void StationForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clientArea_->move(qMax(0, (width() - kScreenWidth) / 2),
                      qMax(0, (height() - kScreenHeight) / 2));
}

QWidget* StationForm::control(const QString& name, int index) const
{
    const QString key = index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
    if (!deferred_.empty() && !controls_.contains(key))
        const_cast<StationForm*>(this)->buildDeferred(); // the control may be one of them
    return controls_.value(key);
}

QWidget* StationForm::controlByName(std::string_view name, int index) const
{
    auto found = byName_.find(name);
    if (found == byName_.end() && !deferred_.empty()) {
        const_cast<StationForm*>(this)->buildDeferred(); // the control may be one of them
        found = byName_.find(name);
    }
    if (found == byName_.end())
        return nullptr;
    const std::vector<QWidget*>& entries = found->second;
    const size_t slot = index < 0 ? 0 : size_t(index) + 1;
    return slot < entries.size() ? entries[slot] : nullptr;
}

namespace
{

template <typename T> T* controlAs(const StationForm* form, const char* name, int index = -1)
{
    return qobject_cast<T*>(form->controlByName(name, index));
}

} // namespace

QWidget* StationForm::Picture1() const
{
    return controlByName("Picture1", -1);
}
QWidget* StationForm::Picture4() const
{
    return controlByName("Picture4", -1);
}
Panel* StationForm::SP1() const
{
    return controlAs<Panel>(this, "SP1");
}
Panel* StationForm::SPWORKER() const
{
    return controlAs<Panel>(this, "SPWORKER");
}
Panel* StationForm::SP2() const
{
    return controlAs<Panel>(this, "SP2");
}
Panel* StationForm::SPFAB_MERGE() const
{
    return controlAs<Panel>(this, "SPFAB_MERGE");
}
QLabel* StationForm::LBLDATE1() const
{
    return controlAs<QLabel>(this, "LBLDATE1");
}
QLabel* StationForm::LBLDN() const
{
    return controlAs<QLabel>(this, "LBLDN");
}
TouchLabel* StationForm::LBL() const
{
    return controlAs<TouchLabel>(this, "LBL");
}
QPushButton* StationForm::BTN_S(int index) const
{
    return controlAs<QPushButton>(this, "BTN_S", index);
}
QLabel* StationForm::LBLDATE() const
{
    return controlAs<QLabel>(this, "LBLDATE");
}
QPushButton* StationForm::cmdMOVE(int index) const
{
    return controlAs<QPushButton>(this, "cmdMOVE", index);
}
QLabel* StationForm::lblEMP_PAGE() const
{
    return controlAs<QLabel>(this, "lblEMP_PAGE");
}
QPushButton* StationForm::BTNCLOSE() const
{
    return controlAs<QPushButton>(this, "BTNCLOSE");
}
RosterGrid* StationForm::SS2() const
{
    return controlAs<RosterGrid>(this, "SS2");
}
QPushButton* StationForm::cmdWORKER_TEAM(int index) const
{
    return controlAs<QPushButton>(this, "cmdWORKER_TEAM", index);
}
QLineEdit* StationForm::TXTPW() const
{
    return controlAs<QLineEdit>(this, "TXTPW");
}
QPushButton* StationForm::cmdEXIT() const
{
    return controlAs<QPushButton>(this, "cmdEXIT");
}
QPushButton* StationForm::LBLWORKER() const
{
    return controlAs<QPushButton>(this, "LBLWORKER");
}
QLineEdit* StationForm::TXTTRUCK_NO() const
{
    return controlAs<QLineEdit>(this, "TXTTRUCK_NO");
}
QLabel* StationForm::LBLROLL1() const
{
    return controlAs<QLabel>(this, "LBLROLL1");
}
QLabel* StationForm::LBL_PRINT_NOTE() const
{
    return controlAs<QLabel>(this, "LBL_PRINT_NOTE");
}
QLabel* StationForm::LBLWORK_CODE() const
{
    return controlAs<QLabel>(this, "LBLWORK_CODE");
}
QLineEdit* StationForm::TXTMEG_BARCODE(int index) const
{
    return controlAs<QLineEdit>(this, "TXTMEG_BARCODE", index);
}
QPushButton* StationForm::CmdMer_OK() const
{
    return controlAs<QPushButton>(this, "CmdMer_OK");
}
QPushButton* StationForm::CmdMer_Cancel() const
{
    return controlAs<QPushButton>(this, "CmdMer_Cancel");
}
QLabel* StationForm::LBLSTD(int index) const
{
    return controlAs<QLabel>(this, "LBLSTD", index);
}
QLabel* StationForm::LBLMRG(int index) const
{
    return controlAs<QLabel>(this, "LBLMRG", index);
}
QLabel* StationForm::LblLL_F(int index) const
{
    return controlAs<QLabel>(this, "LblLL_F", index);
}
QLabel* StationForm::LblLL_B(int index) const
{
    return controlAs<QLabel>(this, "LblLL_B", index);
}
QLabel* StationForm::LblLL_T(int index) const
{
    return controlAs<QLabel>(this, "LblLL_T", index);
}
QLabel* StationForm::Rev_barcode() const
{
    return controlAs<QLabel>(this, "Rev_barcode");
}
QPushButton* StationForm::BTN_STR(int index) const
{
    return controlAs<QPushButton>(this, "BTN_STR", index);
}
QPushButton* StationForm::BTN_NUM(int index) const
{
    return controlAs<QPushButton>(this, "BTN_NUM", index);
}
QTimer* StationForm::Timer1() const
{
    return timer1_;
}

void StationForm::showPanel(Panel* panel)
{
    // Only a hidden panel comes to the front: showing a visible one keeps the
    // order, so the password panel stays over whatever it covers.
    if (!panel || !panel->isHidden())
        return;
    panel->raise();
    panel->show();
}

void StationForm::hidePanel(Panel* panel)
{
    if (!panel)
        return;
    // Left to itself Qt hands the focus of a hidden panel to the next control in
    // tab order, a team-group button, which would count as an operator's touch.
    QWidget* focused = QApplication::focusWidget();
    if (focused && panel->isAncestorOf(focused))
        Picture1()->setFocus(Qt::OtherFocusReason);
    panel->hide();
}

bool StationForm::isPanelVisible(const Panel* panel) const
{
    return panel && !panel->isHidden();
}

void StationForm::movePanel(Panel* panel, int leftTwips, int topTwips)
{
    if (panel)
        panel->move(twips(leftTwips), twips(topTwips));
}

void StationForm::placePanelsAtStartup(const QString& dateCaption)
{
    // All four moves come before any panel is shown or hidden.
    movePanel(SP1(), 3070, 990);
    movePanel(SP2(), 3070, 990);
    movePanel(SPWORKER(), 3070, 990);
    movePanel(SPFAB_MERGE(), 0, 930);

    showPanel(SP1());
    hidePanel(SP2());
    hidePanel(SPWORKER());
    hidePanel(SPFAB_MERGE());

    // The caption form until the first tick writes the work date's own form.
    LBLDATE()->setText(dateCaption);
}
