#pragma once

#include <QByteArray>
#include <QString>

// FREETDSCONF names a settings file of the caller's own while this lives
// (FreeTDS reads it only while it connects), and what it named before
// afterwards: the station's session, and the tests' and bench's own clients
// that must take the same road.
class FreeTdsConfHeld
{
public:
    explicit FreeTdsConfHeld(const QString& path);
    ~FreeTdsConfHeld();
    FreeTdsConfHeld(const FreeTdsConfHeld&) = delete;
    FreeTdsConfHeld& operator=(const FreeTdsConfHeld&) = delete;

private:
    bool had_;
    QByteArray old_;
};
