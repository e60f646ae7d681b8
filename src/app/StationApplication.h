#pragma once

#include <QApplication>
#include <QString>
#include <optional>

class Station;

// The station's application object. The station's handlers trap their own
// errors (Station::handle); an exception that still reaches the event loop's
// edge is a fault of the program, and ends it the same way, through
// Station::fail: logged, shown in the station's error box while there is a
// station, status 1.
class StationApplication : public QApplication
{
    Q_OBJECT
public:
    // The end of a station that found no display to draw on: the kiosk's
    // service starts it again, as after every end but 0.
    static constexpr int kNoDisplayStatus = 4;

    StationApplication(int& argc, char** argv);

    // Why the X display the station would draw on cannot be opened; nothing
    // where it can, or where the platform is not X. Asked before the
    // application is made: Qt itself would abort without saying why.
    static std::optional<QString> displayProblem(int argc, char** argv);

    // A SIGTERM (systemctl stop, a shutdown) logs the station's end line,
    // then ends the program as the signal would have.
    void endOnTermination();

    // The station that shows the error box; none while there is none.
    void setStation(Station* station) { station_ = station; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Station* station_ = nullptr;
};
