// The station program as the plant starts it (StationApplication, runStation,
// the configuration in STATION_SYSTEM_DIR), with a hook for the benchmarks:
//
//   rollcheck-bench-station paint
//       prints "painted" once the window's first frame is painted, then ends.
//   rollcheck-bench-station grab FILE
//       the same, saving the first frame (as the screen holds it) to FILE
//       first: the start-up's yardstick must show the same frame.
//   rollcheck-bench-station scans N BASE MERGE
//       opens a load with BASE, scans MERGE N times (its row is taken out
//       again after each accepted scan, so every scan is accepted), prints
//       "peak-kib <VmHWM>" and ends.
//   rollcheck-bench-station ready BASE
//       opens a load with BASE, prints "ready" and runs on with the real
//       message box, for keystrokes sent through the X server.
#include "app/StationApplication.h"
#include "app/StationMain.h"
#include "bench/BenchPlant.h"
#include "bench/FirstPaint.h"
#include "config/ConfigFile.h"
#include "station/Station.h"
#include "ui/QtMessageBox.h"
#include "ui/StationForm.h"

#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace
{

QStringList args;

const QString kTruck = QStringLiteral("B9");

void startedForPaint(Station& station)
{
    station.form().installEventFilter(new FirstPaint(
        [] {
            std::printf("painted\n");
            std::fflush(stdout);
        },
        &station));
}

void startedForGrab(Station& station)
{
    QWidget* window = &station.form();
    window->installEventFilter(new FirstPaint(
        [window] {
            if (!window->screen()->grabWindow(window->winId()).save(args.value(2))) {
                std::fprintf(stderr, "cannot save the frame to %s\n", qPrintable(args.value(2)));
                std::exit(1);
            }
            std::printf("painted\n");
            std::fflush(stdout);
        },
        &station));
}

void startedForScans(Station& station)
{
    QTimer::singleShot(0, &station, [&station] {
        const int scans = args.value(2).toInt();
        const QString base = args.value(3);
        const QString merge = args.value(4);
        const QString file = QDir(GetSystemDir()).filePath(QStringLiteral("plant.db"));
        RawPlant raw(file);
        const std::string forget =
            "DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + merge.toStdString() + "'";
        // A run before this one recorded the base roll.
        raw.exec("DELETE FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '" + base.toStdString() + "'");
        openLoad(station, kTruck, base);
        for (int n = 0; n < scans; ++n) {
            raw.exec(forget);
            typeRollAndEnter(station, 1, merge);
            QCoreApplication::processEvents();
        }
        std::printf("peak-kib %ld\n", peakResidentKiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

void startedReady(Station& station)
{
    openLoad(station, kTruck, args.value(2));
    station.form().activateWindow();
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    StationApplication app(argc, argv);
    args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("paint")) {
        CountingMessageBox messages;
        return runStation(app, messages, startedForPaint);
    }
    if (mode == QLatin1String("grab") && args.size() == 3) {
        CountingMessageBox messages;
        return runStation(app, messages, startedForGrab);
    }
    if (mode == QLatin1String("scans") && args.size() == 5) {
        CountingMessageBox messages;
        const int status = runStation(app, messages, startedForScans);
        if (messages.shown != 0) {
            std::fprintf(stderr, "a scan was refused: %s\n", qPrintable(messages.last.text));
            return 1;
        }
        return status;
    }
    if (mode == QLatin1String("ready") && args.size() == 3) {
        QtMessageBox messages;
        return runStation(app, messages, startedReady);
    }
    std::fprintf(
        stderr,
        "usage: rollcheck-bench-station paint | grab FILE | scans N BASE MERGE | ready BASE\n");
    return 2;
}
