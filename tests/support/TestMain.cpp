// main() of every test program: a QApplication on the offscreen platform with
// one 1024 x 768 screen, and a private runtime folder.
#include "faces/StationFaces.h"

#include <QApplication>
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

    addStationFaces();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
