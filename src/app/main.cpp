#include "RollcheckVersion.h"
#include "app/StationApplication.h"
#include "app/StationMain.h"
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
    StationApplication app(argc, argv);
    QtMessageBox messages;
    return runStation(app, messages);
}
