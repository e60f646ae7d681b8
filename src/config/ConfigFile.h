#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

// The station's connection settings live in the scrambled text file
// TALVIX_VIET.DAT in the system directory. The descrambled record has fixed
// positions (counted from 1):
//
//   field 0   position 1          not used by the station, returned as stored
//   field 1   positions 2..31     database server
//   field 2   positions 32..61    login name
//   field 3   positions 62..91    login password
//   field 4   positions 92..121   database name
//   field 5   positions 122..151  exit password (optional; absent or empty
//                                 means the built-in one)
//
// Fields 1 to 5 are returned with blanks stripped at both ends. A field beyond
// the end of the record gives what there is of it, possibly nothing; so files
// with 121-character records (no exit password) keep reading as before.

inline constexpr int ConfigFieldCount = 6; // fields 0 .. 5
inline constexpr int ConfigSlotWidth = 30; // width of fields 1 .. 5
inline constexpr char ConfigFileName[] = "TALVIX_VIET.DAT";

// The descrambling key, a build setting (ROLLCHECK_CONFIG_KEY).
QString ConfigKey();

// The exit password when the configuration file names none.
QString DefaultExitPassword();

// The folder that holds the configuration file: /etc, or the folder named by
// STATION_SYSTEM_DIR (any length), without a trailing separator.
QString GetSystemDir();

// GetSystemDir() + "/TALVIX_VIET.DAT".
QString ConfigFilePath();

// The whole descrambled record of the configuration file at path (cut it
// with CutConfigField), read anew on every call (nothing is cached), or why
// the file cannot be read: "File not found", "Path/File access error". An
// empty file is no failure: its record is empty, and so is every field.
Result<QString> ReadConfigRecordFrom(const QString& path, const QString& key = ConfigKey());

// The number of the error the station has always ended with when the
// configuration file cannot be read where it cannot go on without it
// (base/StationError.h), for a reason ReadConfigRecordFrom gave:
// FileNotFound for a file that is not there, PathFileAccess otherwise.
int ConfigErrorNumber(const QString& why);

// The exit password setting of the configuration file (ConfigFilePath()):
// field 5, or DefaultExitPassword() when empty; or why the file cannot be read.
Result<QString> ReadExitPassword();

// The file's comma-delimited fields joined into the scrambled text: a field
// ends at a comma or a line end; a field in double quotes may hold commas and
// loses its quotes; each field is cut to 255 characters and stripped of blanks
// at both ends; the fields are joined with commas (a leading empty field is
// lost). Bytes are taken one character each, so no content can fail to decode.
QString ReadScrambledText(const QByteArray& content);

// One field of a descrambled record, cut at its positions.
QString CutConfigField(const QString& record, int n);

// h = h XOR (a * 2^s1) XOR (a * 2^s2) over the character codes a, with s1
// stepping by 7 mod 19 and s2 by 13 mod 23, both from 0. Computed modulo 2^32
// (character codes above 255 cannot overflow the sign silently).
qint32 KeyHash(const QString& text);

// Moves each printable character (32..126) back on the ring of 95 by its own
// drawn distance; any other character is dropped without a draw.
QString UnscrambleConfig(const QString& scrambled, const QString& key = ConfigKey());

// The inverse of UnscrambleConfig for printable text (other characters are
// dropped, as the descrambler would drop them).
QString ScrambleConfig(const QString& plain, const QString& key = ConfigKey());
