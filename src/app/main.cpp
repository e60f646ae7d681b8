#include "RollcheckVersion.h"
#include "app/StationApplication.h"
#include "app/StationMain.h"
#include "base/Log.h"
#include "ui/QtMessageBox.h"

#include <cstdio>
#include <cstring>

namespace
{

const char kUsage[] =
    "usage: rollcheck\n"
    "       rollcheck --version\n"
    "\n"
    "The roll check station of the dispatch bay, full screen on the display named by\n"
    "DISPLAY. It reads TALVIX_VIET.DAT and rollcheck.ini from /etc, or from the folder\n"
    "named by STATION_SYSTEM_DIR, and logs to standard error. It ends through its Exit\n"
    "button and the exit password (status 0); rollcheck(1) lists the other statuses.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application exists: they need no display, and
    // must never start the station on one.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("rollcheck %s\n", ROLLCHECK_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // At boot the display may not be up yet, or it went away: the station
    // says so and ends with a status of its own, and the service tries again.
    const StationApplication::DisplayProbe display = StationApplication::probeDisplay(argc, argv);
    if (display.problem) {
        stationLog(QStringLiteral("ended: %1").arg(*display.problem), LogPriority::Error);
        return StationApplication::kNoDisplayStatus;
    }
    StationApplication::fitToScreen(display.screen);
    StationApplication app(argc, argv);
    app.endOnTermination();
    QtMessageBox messages;
    return runStation(app, messages);
}
