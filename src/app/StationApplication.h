#pragma once

#include <QApplication>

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
    StationApplication(int& argc, char** argv);

    // The station that shows the error box; none while there is none.
    void setStation(Station* station) { station_ = station; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Station* station_ = nullptr;
};
