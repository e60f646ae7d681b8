/*
 * Splits the server text at its first comma; text after it that is no whole number in range, such
 * as "1433,5", keeps the plant's port.
 */
#include "db/ServerAddress.h"

ServerAddress parseServerText(const QString& server)
{
    ServerAddress address;
    const qsizetype comma = server.indexOf(u',');
    address.host = server.left(comma).trimmed(); // the whole text when there is no comma
    if (comma >= 0) {
        bool ok = false;
        const int given = server.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && given > 0 && given < 65536)
            address.port = given;
    }
    return address;
}
