#pragma once

#include "db/ServerSecurity.h"

#include <QString>
#include <QStringList>

// Settings of the station that are no secret live in rollcheck.ini beside the
// configuration file (the system directory), as plain INI text:
//
//   [sound]
//   enabled = true     ; false: no scan tones
//   volume = 80        ; 0 .. 100
//
//   [database]
//   login_timeout = 10      ; seconds to reach and log in to the plant's server
//   statement_timeout = 30  ; seconds any one statement may take
//   encryption = require    ; off, request, require (FreeTDS's words)
//   ca_file = system        ; the CAs the server's certificate is verified
//                           ; with: a PEM file, or system; empty: not verified
//   check_certificate_hostname = true ; the certificate must name the server
//   enable_tls_v1 = false   ; true: an old server's TLS 1.0 is accepted
//   tds_version = 7.4       ; 7.0 .. 7.4
//
//   [print]
//   printer =          ; a CUPS queue for the load sheet at OK; empty: none
//   copies = 1         ; 1 .. 9
//
// A missing file, section or key leaves its default; a value that is not
// understood or out of range keeps it too, and says so
// (StationSettingsProblems: the station logs it at start, check prints it).
inline constexpr char StationSettingsFileName[] = "rollcheck.ini";

struct SoundSettings {
    bool enabled = true;
    int volume = 80; // percent
};

// The bounds of the plant's SQL Server road, in seconds (1 .. 3600). A
// station must never wait on a server without bound: 0, which ODBC takes as
// "wait for ever", and values that are no number keep the default.
// A security setting that is not understood keeps its safe default.
struct DatabaseSettings {
    int loginTimeout = 10;
    int statementTimeout = 30;
    ServerSecurity security;
};

// The load sheet printed when the operator ends a load with OK: off while no
// queue is named.
struct PrintSettings {
    QString printer;
    int copies = 1;
};

// GetSystemDir() + "/rollcheck.ini".
QString StationSettingsPath();

SoundSettings ReadSoundSettings();
SoundSettings ReadSoundSettingsFrom(const QString& path);

DatabaseSettings ReadDatabaseSettingsFrom(const QString& path);

PrintSettings ReadPrintSettingsFrom(const QString& path);

// Every value of the file that is not understood or lies outside its range,
// one line each with the key, the value and what is used instead:
// "[print] copies = 12 is outside 1 to 9; 1 is used". Empty for a file
// without any (or no file).
QStringList StationSettingsProblems(const QString& path);
