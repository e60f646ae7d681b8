#pragma once

#include "base/StationError.h"
#include "config/StationSettings.h"
#include "load/StationState.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class DbRecordset;
class FunctionButtons;
class Keypad;
class MessageBox;
class RollChecking;
class ServerClockReader;
class StationClock;
class StationForm;
class TonePlayer;
class WorkerRoster;
struct StationContext;

// The exit status of a station whose window was closed by anything but the
// Exit button (a window manager's close, the end of the X session): not an end
// the plant asked for, so the kiosk's service starts the station again.
constexpr int kClosedFromOutside = 3;

// What the start-up hands the handlers: the form's query object on the open
// session, the server's clock on it, and the settings read from the files.
struct StationSetup {
    DbRecordset& QueryRs;
    // GetServerDateTime on the session. May raise StationError.
    std::function<QString()> serverDateTime;
    QString exitPassword;
    SoundSettings sound;
    // The operator ended a load with OK (its rows are all in the database).
    std::function<void(const LoadKey&)> loadConfirmed = {};
    // On the plant's SQL Server: the reader of the server's clock on a
    // connection of its own, whose answers the tick takes (the start-up
    // starts it with Timer1). Null where the tick reads the clock itself.
    ServerClockReader* clockReader = nullptr;
};

// The station form's handlers and their wiring: the controls' events to the
// plant's handlers, activation and shutdown, and the program's end. The
// start-up that opens the session and shows the form is the program's
// (app/StationProgram).
class Station : public QObject
{
    Q_OBJECT
public:
    explicit Station(MessageBox& messages, QObject* parent = nullptr);
    ~Station() override;

    // Every activation of the window: the first tick then makes an idle return.
    void Form_Activate();
    // Any unloading of the form; the program then ends with the status: 0 for
    // the Exit button with its password, kClosedFromOutside for a window
    // closed any other way.
    void Form_Unload(int status = 0);
    void Data_Exit(int status = 0);

    // Ends the program with an exit status: Timer1 stops, no handler runs
    // again, and the event loop ends with the status. Inside one of the
    // station's boxes (its own event loop) the process ends at once, so the
    // handler that opened the box cannot carry on.
    void endProgram(int status);
    // The exit status once the program is ending.
    std::optional<int> endStatus() const { return endStatus_; }
    // The one end of the program for an error nothing traps (a component
    // call that failed outright), from a handler, the start-up or the event
    // loop's edge: logged with its number, shown in the station's error box,
    // status 1. An error while the program is already ending is only logged.
    // Without a station (before it is made, after it is gone) there is no box
    // to show it in: logged, and the event loop ends with status 1.
    static void fail(Station* station, int number, const QString& text);
    // Runs work; an error it does not trap itself (a StationError, or any
    // other exception, with number 0) ends the program through fail, and no
    // exception passes. Returns whether work ran to its end.
    template <typename Work> static bool runTrapped(Work&& work, Station* station)
    {
        try {
            work();
            return true;
        } catch (const StationError& error) {
            fail(station, error.number(), error.message());
        } catch (const std::exception& error) {
            fail(station, 0, QString::fromLocal8Bit(error.what()));
        }
        return false;
    }

    StationForm& form() const;
    StationContext& context() const;
    RollChecking& rolls() const;
    WorkerRoster& workers() const;
    StationClock& clock() const;
    Keypad& keypad() const;
    FunctionButtons& buttons() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    MessageBox& messages() const { return messages_; }
    // The handlers on the session the start-up opened, and the controls wired to them.
    void createHandlers(const StationSetup& setup);
    // The panels to their working places, the idle panel in front, and the
    // first date caption (the workstation's work date) on the form and in the state.
    void placeAtStartup(const QString& dateCaption);
    // The handlers and the form go before what they refer to (the session).
    void releaseHandlers();

private:
    // Runs one handler of an event. An error it does not trap itself (a
    // component call that failed outright) is shown with its number and ends
    // the program with status 1: no exception leaves a handler into Qt.
    void handle(const std::function<void()>& handler);
    // Wraps a handler without arguments for a signal connection.
    template <typename Handler> auto guarded(Handler handler)
    {
        return [this, handler] { handle(handler); };
    }
    // Hands an event of the form or a text box to its handler.
    void routeEvent(QObject* watched, QEvent* event);
    // The work left until the first frame is on the screen.
    void afterFirstFrame();

    void wireControls();
    void wirePanelControls();
    void filterEvents(QObject* control);

    MessageBox& messages_;
    std::unique_ptr<StationForm> form_;
    std::unique_ptr<TonePlayer> tones_;
    std::unique_ptr<StationContext> context_;
    std::unique_ptr<RollChecking> rolls_;
    std::unique_ptr<WorkerRoster> workers_;
    std::unique_ptr<StationClock> clock_;
    std::unique_ptr<Keypad> keypad_;
    std::unique_ptr<FunctionButtons> buttons_;
    bool unloaded_ = false;
    bool firstFramePainted_ = false;
    std::optional<int> endStatus_;
    bool deactivatedByBox_ = false;
    // Set when a press on the inactive window activated it (see
    // activateBeforePress); the activation event that follows is then no new one.
    bool activatedByPress_ = false;
    std::unique_ptr<QObject> pressWatch_;

    friend class PressWatch;
    void activateBeforePress(QObject* receiver);
};
