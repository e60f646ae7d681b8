#include "RollcheckVersion.h"
#include "app/StationApplication.h"
#include "app/StationMain.h"
#include "base/Log.h"
#include "ui/QtMessageBox.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before the application exists: it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("rollcheck %s\n", ROLLCHECK_VERSION);
        return 0;
    }
    // At boot the display may not be up yet, or it went away: the station
    // says so and ends with a status of its own, and the service tries again.
    const StationApplication::DisplayProbe display = StationApplication::probeDisplay(argc, argv);
    if (display.problem) {
        stationLog(QStringLiteral("ended: %1").arg(*display.problem));
        return StationApplication::kNoDisplayStatus;
    }
    StationApplication::fitToScreen(display.screen);
    StationApplication app(argc, argv);
    app.endOnTermination();
    QtMessageBox messages;
    return runStation(app, messages);
}
