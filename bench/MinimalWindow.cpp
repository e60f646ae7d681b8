// The smallest Qt Widgets program that shows one window: the yardstick of the
// station's start-up time and memory. Prints "painted" and its peak resident
// memory once the window's first frame is painted, then ends. It lists fonts
// as the station does (its faces' configuration), and nothing more.
#include "bench/FirstPaint.h"
#include "bench/PeakMemory.h"
#include "faces/StationFaces.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>

int main(int argc, char** argv)
{
    // The station's own font configuration, as the station makes it current:
    // fontconfig then lists its cut faces, not every face of the system, and
    // a window with less to list would not show the same text.
    addStationFaces();
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.installEventFilter(new FirstPaint(
        [] {
            std::printf("painted\npeak-kib %ld\n", peakResidentKiB());
            std::fflush(stdout);
        },
        &window));
    window.showFullScreen();
    return app.exec();
}
