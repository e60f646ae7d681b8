#include "station/Station.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/StationError.h"
#include "config/StationSettings.h"
#include "db/ServerClockReader.h"
#include "sound/TonePlayer.h"
#include "station/FunctionButtons.h"
#include "station/KeyCodes.h"
#include "station/Keypad.h"
#include "station/RollChecking.h"
#include "station/StationClock.h"
#include "station/StationContext.h"
#include "station/WorkerRoster.h"
#include "ui/StationForm.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

// Sees every press of the program before the control under it. A touch on the
// inactive window (after another program's window came and went) activates
// it; Qt reports that activation only after the press was handled, and an
// activation arms the idle return, which would then close the worker panel
// the touch had just opened. Activation therefore runs before the press, as
// it does where the window system activates a window on the touch itself.
class PressWatch : public QObject
{
public:
    explicit PressWatch(Station& station) : station_(station) {}
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            station_.activateBeforePress(receiver);
            break;
        default:
            break;
        }
        return false;
    }

private:
    Station& station_;
};

Station::Station(MessageBox& messages, QObject* parent)
    : QObject(parent), messages_(messages),
      form_(std::make_unique<StationForm>(nullptr, StationForm::Build::ScreenFirst))
{
    form_->setObjectName(QStringLiteral("FRMFAC"));
    form_->installEventFilter(this);
    pressWatch_ = std::make_unique<PressWatch>(*this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(pressWatch_.get());
}

Station::~Station()
{
    releaseHandlers();
}

void Station::releaseHandlers()
{
    pressWatch_.reset();
    buttons_.reset();
    keypad_.reset();
    clock_.reset();
    workers_.reset();
    rolls_.reset();
    context_.reset();
    tones_.reset();
    form_.reset();
}

void Station::createHandlers(const StationSetup& setup)
{
    context_.reset(new StationContext{*form_, setup.QueryRs, messages_, {}, {}, {}, {}, {}});
    context_->serverDateTime = setup.serverDateTime;
    context_->endProgram = [this](int status) { endProgram(status); };
    context_->unloadForm = [this] { Form_Unload(); };
    context_->exitPassword = setup.exitPassword;
    context_->loadConfirmed = setup.loadConfirmed;
    const SoundSettings& sound = setup.sound;
    if (sound.enabled) {
        tones_ = std::make_unique<TonePlayer>(sound.volume / 100.0);
        context_->playTone = [tones = tones_.get()](ScanCue cue) { tones->play(cue); };
    } else {
        stationLog(QStringLiteral("sound: off (%1)").arg(StationSettingsPath()));
    }

    rolls_ = std::make_unique<RollChecking>(*context_);
    workers_ = std::make_unique<WorkerRoster>(*context_);
    clock_ = std::make_unique<StationClock>(*context_);
    if (ServerClockReader* reader = setup.clockReader) {
        // Each answer is taken on the screen's thread, between events.
        clock_->followServerClock(reader->clock());
        connect(
            reader, &ServerClockReader::answered, this,
            [this](const ServerClockReading& reading) {
                if (clock_)
                    clock_->serverClockRead(reading);
            },
            Qt::QueuedConnection);
    }
    keypad_ = std::make_unique<Keypad>(*context_, *rolls_);
    buttons_ = std::make_unique<FunctionButtons>(*context_, *rolls_, *clock_, *workers_);
    wireControls();
}

void Station::filterEvents(QObject* control)
{
    control->installEventFilter(this);
}

void Station::wireControls()
{
    StationForm& f = *form_;
    // Keys never take the focus: a scan always goes to the field that has it.
    for (int i = 0; i <= 26; ++i)
        f.BTN_STR(i)->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i <= 12; ++i)
        f.BTN_NUM(i)->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i <= 26; ++i)
        connect(f.BTN_STR(i), &QPushButton::clicked, this,
                guarded([this, i] { keypad_->BTN_STR_Click(qint16(i)); }));
    for (int i = 0; i <= 12; ++i)
        connect(f.BTN_NUM(i), &QPushButton::clicked, this,
                guarded([this, i] { keypad_->BTN_NUM_Click(qint16(i)); }));
    for (int i = 1; i <= 4; ++i) {
        connect(f.BTN_S(i), &QPushButton::clicked, this,
                guarded([this, i] { buttons_->BTN_S_Click(qint16(i)); }));
        filterEvents(f.BTN_S(i));
    }
    connect(f.LBL(), &TouchLabel::doubleClicked, this,
            guarded([this] { buttons_->LBL_DblClick(); }));
    connect(f.SPWORKER(), &Panel::clicked, this, guarded([this] { workers_->SPWORKER_Click(); }));
    connect(&f, &StationForm::rosterCellTouched, this,
            [this](int col, int row) { handle([&] { workers_->SS2_Click(col, row); }); });
    connect(f.Timer1(), &QTimer::timeout, this, guarded([this] { clock_->Timer1_Timer(); }));
    // The controls inside the panels hidden at start are wired as the form
    // builds them: after the first frame, or at their first use.
    if (f.hasDeferredControls())
        connect(&f, &StationForm::deferredControlsBuilt, this, &Station::wirePanelControls);
    else
        wirePanelControls();
}

void Station::wirePanelControls()
{
    StationForm& f = *form_;
    for (int i = 1; i <= 4; ++i)
        connect(f.cmdWORKER_TEAM(i), &QPushButton::clicked, this,
                guarded([this, i] { workers_->cmdWORKER_TEAM_Click(qint16(i)); }));
    for (int i = 0; i <= 1; ++i) {
        connect(f.cmdMOVE(i), &QPushButton::clicked, this,
                guarded([this, i] { workers_->cmdMOVE_Click(qint16(i)); }));
        filterEvents(f.TXTMEG_BARCODE(i));
    }
    filterEvents(f.TXTTRUCK_NO());
    filterEvents(f.TXTPW());
    connect(f.cmdEXIT(), &QPushButton::clicked, this,
            guarded([this] { buttons_->cmdEXIT_Click(); }));
    connect(f.LBLWORKER(), &QPushButton::clicked, this,
            guarded([this] { workers_->LBLWORKER_Click(); }));
    connect(f.BTNCLOSE(), &QPushButton::clicked, this,
            guarded([this] { workers_->BTNCLOSE_Click(); }));
    connect(f.CmdMer_OK(), &QPushButton::clicked, this,
            guarded([this] { rolls_->CmdMer_OK_Click(); }));
    connect(f.CmdMer_Cancel(), &QPushButton::clicked, this,
            guarded([this] { rolls_->CmdMer_Cancel_Click(); }));
}

static int keyCodeOf(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return kEnterKey;
    return key->key();
}

bool Station::eventFilter(QObject* watched, QEvent* event)
{
    StationForm* f = form_.get();
    // After the unload the program is ending: no handler runs again.
    if (!f || !context_ || unloaded_ || endStatus_)
        return QObject::eventFilter(watched, event);
    // The station has no keyboard shortcuts: every key typed into a text box
    // is the box's own. Saying so at once spares the box a search of its
    // standard key bindings for every character a scanner types.
    if (event->type() == QEvent::ShortcutOverride && watched != f) {
        event->accept();
        return true;
    }
    handle([&] { routeEvent(watched, event); });
    return QObject::eventFilter(watched, event);
}

void Station::afterFirstFrame()
{
    // What the first screen does not show is built, and the tone thread
    // started, once that screen is up: a few milliseconds, long before a
    // touch or a scan can need them (an earlier use does it at once).
    form_->buildDeferred();
    if (tones_)
        tones_->start();
}

void Station::routeEvent(QObject* watched, QEvent* event)
{
    StationForm* f = form_.get();

    if (watched == f) {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
            deactivatedByBox_ = MessageBox::openBoxes() > 0;
            activatedByPress_ = false;
            break;
        case QEvent::WindowActivate:
            // Coming back from one of the station's own boxes is no activation,
            // and one that a press started has run before the press.
            if (!deactivatedByBox_ && !activatedByPress_)
                Form_Activate();
            deactivatedByBox_ = false;
            activatedByPress_ = false;
            break;
        case QEvent::Close:
            // The Exit button unloads the form itself; a close from outside
            // (the window system) is not an end the plant asked for.
            Form_Unload(kClosedFromOutside);
            break;
        case QEvent::Paint:
            if (!firstFramePainted_) {
                firstFramePainted_ = true;
                QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
            }
            break;
        default:
            break;
        }
        return;
    }

    // Only the text boxes have handlers of their own for these: a button's
    // event never asks for them (and never builds the panels they lie in).
    const bool box = qobject_cast<QLineEdit*>(watched) != nullptr;
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!box) {
            // Only a press is the operator's touch. Qt also hands a team-group
            // button the focus by itself (when the window is activated, a
            // panel hidden, a box closed); counted as a touch, that would put
            // off the idle return that writes the server's date after start-up.
            for (int i = 1; i <= 4; ++i)
                if (watched == f->BTN_S(i) && reason == Qt::MouseFocusReason)
                    keypad_->BTN_S_GotFocus(qint16(i));
        } else if (watched == f->TXTPW())
            keypad_->TXTPW_GotFocus();
        else if (watched == f->TXTTRUCK_NO())
            keypad_->TXTTRUCK_NO_GotFocus();
        else if (watched == f->TXTMEG_BARCODE(0))
            keypad_->TXTMEG_BARCODE_GotFocus(0);
        else if (watched == f->TXTMEG_BARCODE(1))
            keypad_->TXTMEG_BARCODE_GotFocus(1);
    } else if (event->type() == QEvent::KeyPress && box) {
        // The key-down handlers run before the key changes the field.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == f->TXTTRUCK_NO())
            rolls_->TXTTRUCK_NO_KeyDown(keyCodeOf(key), int(key->modifiers() >> 25));
        else if (watched == f->TXTMEG_BARCODE(0))
            rolls_->TXTMEG_BARCODE_KeyDown(0, keyCodeOf(key), int(key->modifiers() >> 25));
        else if (watched == f->TXTMEG_BARCODE(1))
            rolls_->TXTMEG_BARCODE_KeyDown(1, keyCodeOf(key), int(key->modifiers() >> 25));
    }
}

void Station::handle(const std::function<void()>& handler)
{
    if (endStatus_)
        return;
    runTrapped(handler, this);
}

void Station::fail(Station* station, int number, const QString& text)
{
    stationLog(QStringLiteral("error %1: %2").arg(number).arg(escapeForLog(text)),
               LogPriority::Error);
    if (!station) {
        QCoreApplication::exit(1);
        return;
    }
    if (station->endStatus_)
        return;
    station->messages_.show(fatalErrorBox(number, text));
    station->endProgram(1);
}

void Station::endProgram(int status)
{
    if (endStatus_)
        return;
    endStatus_ = status;
    if (form_)
        form_->Timer1()->stop();
    // Inside a box's own event loop, leaving the loops would let the handler
    // that opened the box carry on: the program ends here and now instead.
    if (QThread::currentThread()->loopLevel() > 1) {
        std::fflush(stderr);
        std::_Exit(status);
    }
    QCoreApplication::exit(status);
}

void Station::Form_Activate()
{
    context_->state.activated();
}

void Station::placeAtStartup(const QString& dateCaption)
{
    form_->placePanelsAtStartup(dateCaption);
    // Until the first tick reads the server's clock, the check date is the
    // caption the form shows. No worker is chosen: the roster opens first
    // with a team-group button, which clears the worker anyway.
    context_->state.startDateShown(dateCaption);
}

void Station::activateBeforePress(QObject* receiver)
{
    StationForm* f = form_.get();
    if (!f || !context_ || unloaded_ || activatedByPress_ || !receiver->isWidgetType())
        return;
    const auto* widget = static_cast<QWidget*>(receiver);
    // A press on one of the station's own boxes, or on the active window, is no activation.
    if (widget->window() != f || f->isActiveWindow() || MessageBox::openBoxes() > 0)
        return;
    activatedByPress_ = true;
    Form_Activate();
}

void Station::Form_Unload(int status)
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Data_Exit(status);
}

void Station::Data_Exit(int status)
{
    if (form_)
        form_->Timer1()->stop();
    stationLog(status == kClosedFromOutside
                   ? QStringLiteral("ended: the window was closed from outside")
                   : QStringLiteral("ended"));
    endProgram(status);
}

StationForm& Station::form() const
{
    return *form_;
}
StationContext& Station::context() const
{
    return *context_;
}
RollChecking& Station::rolls() const
{
    return *rolls_;
}
WorkerRoster& Station::workers() const
{
    return *workers_;
}
StationClock& Station::clock() const
{
    return *clock_;
}
Keypad& Station::keypad() const
{
    return *keypad_;
}
FunctionButtons& Station::buttons() const
{
    return *buttons_;
}
