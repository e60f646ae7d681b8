// The smallest Qt Widgets program that shows one window: the yardstick of the
// station's start-up time and memory. Prints "painted" and its peak resident
// memory once the window's first frame is painted, then ends.
#include "bench/PeakMemory.h"

#include <QApplication>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {


class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted\npeak-kib %ld\n", peakResidentKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.installEventFilter(new FirstPaint(&window));
    window.showFullScreen();
    return app.exec();
}
