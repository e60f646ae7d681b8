#pragma once

#include <QApplication>
#include <QSize>
#include <QString>
#include <optional>

class Station;

// The one factor that scales the 1024 x 768 layout to fill a screen of this
// size in pixels, the aspect kept: in 128ths, so the scaled layout never
// exceeds the screen; 1 for an unknown size or a smaller screen.
double screenFitFactor(QSize screen);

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

    // What the station finds on the X display it would draw on, asked before
    // the application is made: Qt itself would abort without saying why.
    struct DisplayProbe {
        // Why the display cannot be opened; nothing where it can, or where
        // the platform is not X.
        std::optional<QString> problem;
        // The screen's size in pixels; empty where the platform is not X.
        QSize screen;
    };
    static DisplayProbe probeDisplay(int argc, char** argv);

    // The screen is laid out for 1024 x 768. On a larger panel the whole
    // screen is scaled by one factor to fill it (the aspect kept, the rest in
    // the frame colour), so a touch lands where the scaled control is; a
    // smaller one is logged. Called before the application is made; an
    // administrator's own QT_SCALE_FACTOR stays.
    static void fitToScreen(QSize screen);

    // A SIGTERM (systemctl stop, a shutdown) logs the station's end line,
    // then ends the program as the signal would have.
    void endOnTermination();

    // The station that shows the error box; none while there is none.
    void setStation(Station* station) { station_ = station; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Station* station_ = nullptr;
};
