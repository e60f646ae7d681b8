#include "app/StationApplication.h"

#include "faces/StationFaces.h"
#include "station/Station.h"
#include "ui/StationWidgets.h"

namespace
{

// The station's faces go to fontconfig before QApplication exists: Qt lists
// fontconfig's fonts once, when the first font is needed.
int& withStationFaces(int& argc)
{
    addStationFaces();
    return argc;
}

} // namespace

StationApplication::StationApplication(int& argc, char** argv)
    : QApplication(withStationFaces(argc), argv)
{
    // One face for Hangul, Vietnamese and Latin in every box.
    setFont(stationFont(Face::Gulim, 11, false));
    setApplicationName(QStringLiteral("rollcheck"));
}

bool StationApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = true; // an event whose handling failed counts as handled
    Station::runTrapped([&] { result = QApplication::notify(receiver, event); }, station_);
    return result;
}
