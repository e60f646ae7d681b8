// rollcheck-layout: prints the screen centre of every control of the station
// window ("NAME X Y", window at the screen origin), so scripts that drive the
// station with real input touch exactly where an operator would.
#include "ui/StationForm.h"

#include <QApplication>
#include <QDate>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StationForm form;
    form.setFixedSize(1024, 768);
    form.move(0, 0);
    form.placePanelsAtStartup(QDate::currentDate());
    const auto widgets = form.findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (w->objectName().isEmpty())
            continue;
        const QPoint centre = w->mapTo(&form, w->rect().center());
        std::printf("%s %d %d\n", qPrintable(w->objectName()), centre.x(), centre.y());
    }
    return 0;
}
