#include "app/StationMain.h"

#include "app/StationApplication.h"
#include "base/MessageBox.h"
#include "station/Station.h"

int runStation(StationApplication& app, MessageBox& messages, void (*started)(Station&))
{
    app.setMessageBox(&messages);
    Station station(messages);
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
