#include "app/StationApplication.h"

#include "base/Log.h"
#include "faces/StationFaces.h"
#include "station/Station.h"
#include "ui/StationForm.h"
#include "ui/StationWidgets.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace
{

// The station's faces go to fontconfig before QApplication exists: Qt lists
// fontconfig's fonts once, when the first font is needed.
int& withStationFaces(int& argc)
{
    addStationFaces();
    return argc;
}

// The value of a command-line option Qt reads itself ("-platform xcb").
const char* optionValue(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

// The write end of the pipe the SIGTERM handler writes to; the event loop reads the other.
int terminationPipe[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(terminationPipe[1], &byte, 1);
}

} // namespace

StationApplication::StationApplication(int& argc, char** argv)
    : QApplication(withStationFaces(argc), argv)
{
    // One face for Hangul, Vietnamese and Latin in every box.
    setFont(stationFont(Face::Gulim, 11, false));
    setApplicationName(QStringLiteral("rollcheck"));
}

StationApplication::DisplayProbe StationApplication::probeDisplay(int argc, char** argv)
{
    // Qt takes the platform from -platform, else QT_QPA_PLATFORM, else X; a
    // list of platforms falls back by itself, and a Wayland session picks Wayland.
    QString platform = QString::fromLocal8Bit(optionValue(argc, argv, "-platform"));
    if (platform.isEmpty())
        platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() && qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland"))
        return {};
    if (!platform.isEmpty() && platform.section(u':', 0, 0) != QStringLiteral("xcb"))
        return {};

    const char* option = optionValue(argc, argv, "-display");
    const QByteArray display = option ? QByteArray(option) : qgetenv("DISPLAY");
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    DisplayProbe probe;
    if (xcb_connection_has_error(connection) != 0) {
        probe.problem = display.isEmpty() ? QStringLiteral("no display is set (DISPLAY is empty)")
                                          : QStringLiteral("the display %1 cannot be opened")
                                                .arg(QString::fromLocal8Bit(display));
    } else {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; it.rem > 0 && i < screenNumber; ++i)
            xcb_screen_next(&it);
        if (it.rem > 0)
            probe.screen = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
    }
    xcb_disconnect(connection);
    return probe;
}

double screenFitFactor(QSize screen)
{
    if (screen.isEmpty())
        return 1.0;
    const QSize layout = StationForm::kLayoutSize;
    const double fit = std::min(double(screen.width()) / layout.width(),
                                double(screen.height()) / layout.height());
    // Qt rounds the scaled screen to whole pixels: a factor in 128ths (exact
    // for the usual panels, 1280 x 1024: 1.25, 1920 x 1080: 1.40625) keeps
    // the layout inside it. Below 1 Qt (6.4) leaves controls unpainted (the
    // keypad, on 800 x 600), so a smaller screen is not scaled.
    return std::max(128.0, std::floor(fit * 128.0)) / 128.0;
}

void StationApplication::fitToScreen(QSize screen)
{
    if (!screen.isEmpty() && (screen.width() < StationForm::kLayoutSize.width() ||
                              screen.height() < StationForm::kLayoutSize.height()))
        stationLog(QStringLiteral("display: the screen is %1 x %2, smaller than the station's "
                                  "1024 x 768: its right or lower part does not show")
                       .arg(screen.width())
                       .arg(screen.height()));
    const double factor = screenFitFactor(screen);
    if (factor == 1.0 || qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return;
    // Only this factor: the platform's own guess from the screen's dots per
    // inch would come on top of it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 10));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void StationApplication::endOnTermination()
{
    // The handler only writes a byte; the log line is written by the event
    // loop, where writing and allocating are safe.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    fcntl(terminationPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        stationLog(QStringLiteral("ended: terminated (SIGTERM)"));
        // The default action again, so the service manager sees the signal it sent.
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

bool StationApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = true; // an event whose handling failed counts as handled
    Station::runTrapped([&] { result = QApplication::notify(receiver, event); }, station_);
    return result;
}
