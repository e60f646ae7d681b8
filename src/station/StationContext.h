#pragma once

#include "config/ConfigFile.h"
#include "load/StationState.h"
#include "sound/TonePlayer.h"

#include <QString>
#include <functional>

class StationForm;
class DbRecordset;
class MessageBox;

// What every handler of the station works with. The station (station/Station,
// set up by app/StationProgram) fills it with the real pieces; tests fill it
// with a fixture database, a recording message box and a fixed server clock.
struct StationContext {
    StationForm& form; // shows the state: the handlers keep it in step
    DbRecordset& QueryRs;
    MessageBox& messages;
    StationState state;

    // GetServerDateTime on the station's session. May raise StationError.
    std::function<QString()> serverDateTime;

    // Ends the program at once with this exit status (after its box was shown).
    std::function<void(int)> endProgram;

    // Unloads the form: the orderly shutdown (the Exit button with the right password).
    std::function<void()> unloadForm;

    // The exit password: a setting, read at start-up; the plant's default until then.
    QString exitPassword = DefaultExitPassword();

    // Plays a scan tone without waiting for it; empty: the station is silent
    // (sounds turned off in rollcheck.ini, and in tests that do not listen).
    std::function<void(ScanCue)> playTone = {};

    // Told when the operator ends a load with OK (the load sheet is printed
    // there); empty where nothing follows a load.
    std::function<void(const LoadKey&)> loadConfirmed = {};
};
