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

// Makes the cut faces known to fontconfig as application fonts. Must run
// before the first QGuiApplication is made: Qt lists fontconfig's fonts once.
// fontconfig keeps the folder's scan in its cache, so a start reads the cache
// instead of parsing the faces. Returns false when the folder holds no faces.
bool addStationFaces();
