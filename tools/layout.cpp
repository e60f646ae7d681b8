// rollcheck-layout: prints the centre of every control of the station window
// ("NAME X Y") in the 1024 x 768 layout, and of the roster's cells
// ("SS2_cell_COL_ROW X Y", both pages), so scripts that drive the station with
// real input touch exactly where an operator would. On a 1024 x 768 screen
// these are screen places; on another the layout is scaled to fit the screen
// and centred, and so are they.
#include "faces/StationFaces.h"
#include "rules/ShiftRules.h"
#include "ui/StationForm.h"

#include <QApplication>
#include <QDate>
#include <cstdio>

static void printCentre(const StationForm& form, const QString& name, const QWidget* widget,
                        QPoint at)
{
    const QPoint centre = widget->mapTo(form.clientArea(), at);
    std::printf("%s %d %d\n", qPrintable(name), centre.x(), centre.y());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    addStationFaces(); // as the station does, before the application
    QApplication app(argc, argv);
    StationForm form;
    form.placePanelsAtStartup(workDateCaption(QDate::currentDate()));
    form.showStation();
    for (Panel* panel : {form.SPWORKER(), form.SPFAB_MERGE(), form.SP2()})
        form.showPanel(panel);
    QApplication::processEvents();

    for (const QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && w != form.clientArea())
            printCentre(form, w->objectName(), w, w->rect().center());
    }

    RosterGrid* grid = form.SS2();
    for (int row = 1; row <= 5; ++row)
        grid->setRowHeightUnits(row, 60);
    for (int firstColumn : {1, 9}) {
        grid->setFirstVisibleColumn(firstColumn);
        QApplication::processEvents();
        for (int col = firstColumn + 1; col < firstColumn + 8; col += 2) {
            for (int row = 1; row <= 5; ++row) {
                const QRect cell = grid->visualRect(grid->model()->index(row - 1, col - 1));
                printCentre(form, QStringLiteral("SS2_cell_%1_%2").arg(col).arg(row),
                            grid->viewport(), cell.center());
            }
        }
    }
    return 0;
}
