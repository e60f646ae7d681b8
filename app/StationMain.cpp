#include "app/StationMain.h"

#include "app/Station.h"
#include "app/StationApplication.h"
#include "app/StationError.h"
#include "ui/MessageBox.h"

int runStation(StationApplication& app, MessageBox& messages, void (*started)(Station&))
{
    app.setMessageBox(&messages);
    Station station(messages);
    try {
        station.Form_Load();
        station.showStation();
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const StationError& error) {
        app.reportFatal(error.number(), error.message());
        return 1;
    } catch (const std::exception& error) {
        app.reportFatal(0, QString::fromLocal8Bit(error.what()));
        return 1;
    }
    if (started)
        started(station);
    return app.exec();
}
