/*
 * Runs the station with Qt's message boxes; its end status becomes the process's.
 */
#include "app/StationApplication.h"
#include "app/StationMain.h"
#include "ui/QtMessageBox.h"

int main(int argc, char** argv)
{
    StationApplication app(argc, argv);
    QtMessageBox messages;
    return runStation(app, messages);
}
