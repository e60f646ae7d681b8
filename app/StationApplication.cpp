#include "app/StationApplication.h"

#include "base/Log.h"
#include "base/StationError.h"
#include "faces/StationFaces.h"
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
    try {
        return QApplication::notify(receiver, event);
    } catch (const StationError& error) {
        reportFatal(error.number(), error.message());
    } catch (const std::exception& error) {
        reportFatal(0, QString::fromLocal8Bit(error.what()));
    }
    return true;
}

void StationApplication::reportFatal(int number, const QString& text)
{
    if (fatalEnd_) {
        fatalEnd_(number, text);
        return;
    }
    // No station (before it is made or after it is gone): no box to show.
    stationLog(QStringLiteral("error %1: %2").arg(number).arg(escapeForLog(text)));
    exit(1);
}
