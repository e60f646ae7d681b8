/*
 * Finds the station's bundled fonts and makes fontconfig use them. stationFacesDir takes an
 * environment override or a folder relative to the program, and holdsFaces tests that folder for
 * one marker font. makeStationFontConfig builds a fresh config from the folder's fonts.conf.
 * addStationFaces makes that config current, or else adds the folder to the config already
 * current.
 */
#include "faces/StationFaces.h"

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
    // readlink writes no terminating NUL, so the length n is passed on explicitly; an error gives
    // -1 and an empty result.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    const QFileInfo program(QString::fromLocal8Bit(exe, n));
    // E.g. /opt/rc/bin/rollcheck gives /opt/rc/share/rollcheck/fonts.
    return QDir::cleanPath(program.absolutePath() + QStringLiteral("/../share/rollcheck/fonts"));
}

namespace
{

const FcChar8* fcText(const QByteArray& bytes)
{
    return reinterpret_cast<const FcChar8*>(bytes.constData());
}

bool holdsFaces(const QString& dir)
{
    // One file stands for the whole set.
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/station-sans-kr.otf")).isFile();
}

} // namespace

FcConfig* makeStationFontConfig(const QString& facesDir)
{
    const QString file = facesDir + QStringLiteral("/fonts.conf");
    if (!holdsFaces(facesDir) || !QFileInfo(file).isFile())
        return nullptr;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    // Parsing, building and adding the folder run in order; the first one that fails stops the
    // chain, and the config is destroyed.
    if (FcConfigParseAndLoad(config, fcText(QFile::encodeName(file)), FcTrue) &&
        FcConfigBuildFonts(config) &&
        FcConfigAppFontAddDir(config, fcText(QFile::encodeName(facesDir))))
        return config;
    FcConfigDestroy(config);
    return nullptr;
}

bool addStationFaces()
{
    const QString dir = stationFacesDir();
    if (!holdsFaces(dir))
        return false;
    // An administrator's FONTCONFIG_FILE stands; the faces join it.
    if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        if (FcConfig* config = makeStationFontConfig(dir)) {
            // With the current config holding its own reference, dropping ours leaves it alive; if
            // it was not made current, this destroy frees it.
            const bool current = FcConfigSetCurrent(config) == FcTrue; // takes its own reference
            FcConfigDestroy(config);
            if (current)
                return true;
        }
    }
    // This is reached when FONTCONFIG_FILE is set or the fresh config could not be used; null
    // names the current config.
    return FcConfigAppFontAddDir(nullptr, fcText(QFile::encodeName(dir))) == FcTrue;
}
