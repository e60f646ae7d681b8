#include "app/StationMain.h"

#include "app/StationApplication.h"
#include "app/StationProgram.h"
#include "base/MessageBox.h"

int runStation(StationApplication& app, MessageBox& messages, void (*started)(Station&))
{
    StationProgram station(messages);
    // An error that reaches the event loop's edge ends the program as one
    // that leaves a handler does, while the station is there.
    app.setStation(&station);
    struct Unset {
        StationApplication& app;
        ~Unset() { app.setStation(nullptr); }
    } unset{app};
    station.Form_Load();
    if (station.endStatus())
        return *station.endStatus();
    station.showStation();
    if (started)
        started(station);
    // An end asked for before the event loop runs would not end it.
    if (station.endStatus())
        return *station.endStatus();
    return app.exec();
}
