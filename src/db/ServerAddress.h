#pragma once

#include <QString>

// Where the plant's SQL Server listens, from the configuration's server text.
struct ServerAddress {
    static inline constexpr int DefaultPort = 14580; // the plant's own port

    QString host;
    int port = DefaultPort;
};

// "host" or "host,port", blanks around either part ignored. A port that is
// missing, not a number or outside 1 .. 65535 (0 included) gives the plant's
// port, so the session and the files written for the report tools always
// name the same one.
ServerAddress parseServerText(const QString& server);
