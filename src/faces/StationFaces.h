#pragma once

#include <QString>
#include <QStringList>

// The station's faces are cut at build time from Noto Sans CJK KR (for 굴림,
// Gulim) and Noto Sans Mono CJK KR (for 굴림체, GulimChe) down to what the
// screen can show: Latin, Vietnamese, Hangul, punctuation. They live in
// share/rollcheck/fonts beside the programs' bin folder. Where they are
// missing, the system's full Noto faces are used instead, and they are also
// the fallback for a character the cut faces lack.
inline const QString kStationSansFamily = QStringLiteral("Station Sans KR");
inline const QString kStationMonoFamily = QStringLiteral("Station Mono KR");
inline const QString kSystemSansFamily = QStringLiteral("Noto Sans CJK KR");
inline const QString kSystemMonoFamily = QStringLiteral("Noto Sans Mono CJK KR");

// The families to ask for, the station's own face first.
QStringList stationSansFamilies();
QStringList stationMonoFamilies();

// The folder of the cut faces for the program that runs: ROLLCHECK_FACES_DIR
// when set, otherwise share/rollcheck/fonts beside the program's bin folder.
QString stationFacesDir();

// Makes the station's font configuration (fonts.conf in the faces folder:
// the cut faces and the system's Noto CJK faces behind them) fontconfig's
// current one, or, where there is none or FONTCONFIG_FILE names another,
// adds the cut faces to the system's configuration as application fonts.
// Must run before the first QGuiApplication is made: Qt lists fontconfig's
// fonts once. fontconfig keeps the folders' scans in its caches, so a start
// reads caches instead of parsing faces. False when the folder holds no faces.
bool addStationFaces();

// The station's font configuration for the faces in a folder, built but not
// made current (the caller owns it: FcConfigDestroy); null without one.
struct _FcConfig;
_FcConfig* makeStationFontConfig(const QString& facesDir);
