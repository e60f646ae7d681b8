#pragma once

#include "base/Result.h"
#include "config/ConfigFile.h"

#include <QByteArray>
#include <QString>

// What the administrator's tool writes into the configuration file.
struct ConfigRecord {
    QString server;
    QString login;
    QString password;
    QString database;
    QString exitPassword; // empty: not written, the station keeps its default
};

// Chooses a layout of the record whose scrambled text survives the reader:
// the reader strips blanks next to every field separator and at both ends,
// takes a leading double quote as the start of a quoted field, and loses a
// leading empty field. The writer is free to choose field 0 and where each
// value sits among the blanks of its 30-character slot (and may end the record
// after the last value), and writes quotes around runs that hold commas where
// that keeps blanks beside them. It searches every such layout and returns
// the first that reads back to the same fields, checked by reading it back;
// otherwise it refuses, naming the first field for which no layout exists.
// The file's content, or why the record cannot be stored (naming the field
// at fault).
Result<QByteArray> LayOutConfigFile(const ConfigRecord& record, const QString& key = ConfigKey());

// Writes content as path's new content with mode 0600: the data goes to a
// fresh 0600 file in the same folder, which then replaces path, so the file
// is never readable by others, not even for a moment, and a crash leaves the
// old file whole. Fails with what went wrong.
Result<> WriteConfigFile(const QString& path, const QByteArray& content);
