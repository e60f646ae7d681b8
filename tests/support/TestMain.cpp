// main() of every test program: a private runtime folder, and the
// application object the program's layers need. A program of a layer without
// a screen runs with a QCoreApplication; one that draws (the sheets as PDF)
// with a QGuiApplication, and one that shows the station with a QApplication,
// both on the offscreen platform with one 1024 x 768 screen.
#if defined(ROLLCHECK_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(ROLLCHECK_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#if defined(ROLLCHECK_TEST_WIDGETS) || defined(ROLLCHECK_TEST_GUI)
#include "faces/StationFaces.h"
#endif

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    const QString screenConfig = runtime.filePath(QStringLiteral("screen.json"));
    QFile json(screenConfig);
    if (json.open(QIODevice::WriteOnly))
        json.write(
            R"({"screens":[{"name":"station","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96,"logicalWidth":1024,"logicalHeight":768}]})");
    json.close();
    if (qEnvironmentVariableIsEmpty("ROLLCHECK_TEST_REAL_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screenConfig).toUtf8());

#if defined(ROLLCHECK_TEST_WIDGETS) || defined(ROLLCHECK_TEST_GUI)
    addStationFaces();
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
