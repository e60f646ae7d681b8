#pragma once

#include <QString>

// Settings of the station that are no secret live in rollcheck.ini beside the
// configuration file (the system directory), as plain INI text:
//
//   [sound]
//   enabled = true     ; false: no scan tones
//   volume = 80        ; 0 .. 100
//
// A missing file, section or key leaves its default; a value that is no
// number or truth value is ignored the same way.
inline constexpr char StationSettingsFileName[] = "rollcheck.ini";

struct SoundSettings {
    bool enabled = true;
    int volume = 80; // percent
};

// GetSystemDir() + "/rollcheck.ini".
QString StationSettingsPath();

SoundSettings ReadSoundSettings();
SoundSettings ReadSoundSettingsFrom(const QString& path);
