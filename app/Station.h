#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class DbSession;
class DbRecordset;
class FunctionButtons;
class Keypad;
class MessageBox;
class RollChecking;
class StationClock;
class StationForm;
class WorkerRoster;
struct StationContext;

// Thrown to end the program at once with an exit status; caught at the event
// loop's edge (StationApplication) or around the start-up sequence.
struct ProgramEnd {
    int status;
};

// The exit status of a station whose window was closed by anything but the
// Exit button (a window manager's close, the end of the X session): not an end
// the plant asked for, so the kiosk's service starts the station again.
constexpr int kClosedFromOutside = 3;

// The station form's code: start-up, activation and shutdown, and the wiring of
// the controls' events to the plant's handlers.
class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(MessageBox& messages, QObject* parent = nullptr);
    ~Station() override;

    // The start-up sequence: single-instance test, database session, QueryRs,
    // data-source registration, panel placement. Raises ProgramEnd when the
    // program must end (a second copy, a failed initialisation).
    void Form_Load();
    // Every activation of the window: the first tick then makes an idle return.
    void Form_Activate();
    // Any unloading of the form; the program then ends with the status: 0 for
    // the Exit button with its password, kClosedFromOutside for a window
    // closed any other way.
    void Form_Unload(int status = 0);
    void Data_Exit(int status = 0);

    // Shows the window full-screen and starts Timer1.
    void showStation();

    StationForm& form() const;
    StationContext& context() const;
    RollChecking& rolls() const;
    WorkerRoster& workers() const;
    StationClock& clock() const;
    Keypad& keypad() const;
    FunctionButtons& buttons() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenDatabaseSession();
    void createHandlers();
    void wireControls();
    void filterEvents(QObject* control);
    QString lockFilePath() const;

    MessageBox& messages_;
    std::unique_ptr<QLockFile> instanceLock_;
    std::unique_ptr<DbSession> session_;
    std::unique_ptr<DbRecordset> QueryRs_;
    std::unique_ptr<StationForm> form_;
    std::unique_ptr<StationContext> context_;
    std::unique_ptr<RollChecking> rolls_;
    std::unique_ptr<WorkerRoster> workers_;
    std::unique_ptr<StationClock> clock_;
    std::unique_ptr<Keypad> keypad_;
    std::unique_ptr<FunctionButtons> buttons_;
    bool unloaded_ = false;
    bool deactivatedByBox_ = false;
    // Set when a press on the inactive window activated it (see
    // activateBeforePress); the activation event that follows is then no new one.
    bool activatedByPress_ = false;
    std::unique_ptr<QObject> pressWatch_;

    friend class PressWatch;
    void activateBeforePress(QObject* receiver);
};
