#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>
#include <valgrind/callgrind.h>

// Watches a window for its first paint and, once that paint has reached the
// window's surface, calls a function (which prints what the harness reads)
// and ends the program; under callgrind it first dumps the counts up to that
// frame. Header-only: the yardstick links Qt Widgets alone.
class FirstPaint : public QObject
{
public:
    FirstPaint(std::function<void()> painted, QObject* parent)
        : QObject(parent), painted_(std::move(painted))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && painted_) {
            // After this paint has reached the window's surface.
            QTimer::singleShot(0, [report = std::exchange(painted_, nullptr)] {
                // Under callgrind: the instructions up to here are the start-up's.
                CALLGRIND_DUMP_STATS_AT("first-paint");
                report();
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> painted_;
};
