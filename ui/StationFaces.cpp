/*
 * Finds the folder of the station's cut font faces and registers it with fontconfig; the family
 * lists put each cut face ahead of its system Noto face.
 */
#include "ui/StationFaces.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <climits>
#include <unistd.h>

QStringList stationSansFamilies()
{
    return {kStationSansFamily, kSystemSansFamily};
}

QStringList stationMonoFamilies()
{
    return {kStationMonoFamily, kSystemMonoFamily};
}

QString stationFacesDir()
{
    if (const QByteArray dir = qgetenv("ROLLCHECK_FACES_DIR"); !dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    // No QCoreApplication yet, so the program's own path comes from the kernel.
    char exe[PATH_MAX];
    // readlink does not end the path with a null, so the length n bounds the conversion below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    const QFileInfo program(QString::fromLocal8Bit(exe, n));
    return QDir::cleanPath(program.absolutePath() + QStringLiteral("/../share/rollcheck/fonts"));
}

bool addStationFaces()
{
    const QString dir = stationFacesDir();
    // One known face file stands for the whole folder; without it nothing is registered.
    if (dir.isEmpty() || !QFileInfo(dir + QStringLiteral("/station-sans-kr.otf")).isFile())
        return false;
    const QByteArray path = QFile::encodeName(dir);
    // A null config means fontconfig's current configuration.
    return FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(path.constData())) == FcTrue;
}
