// The smallest Qt Widgets program that shows one window: the yardstick of the
// station's start-up time and memory. Prints "painted" and its peak resident
// memory once the window's first frame is painted, then ends.
#include "bench/FirstPaint.h"
#include "bench/PeakMemory.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>

int main(int argc, char** argv)
{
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
