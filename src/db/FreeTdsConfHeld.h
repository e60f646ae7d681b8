#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

// FREETDSCONF names a settings file of the caller's own while this lives
// (FreeTDS reads it only while it connects), and what it named before
// afterwards: the station's session, and the tests' and bench's own clients
// that must take the same road. The variable is the whole process's: the
// clock's connection is opened on a thread of its own, so one holder at a
// time has it, and another thread's holder waits (the same thread may hold
// it again inside its own hold).
class FreeTdsConfHeld
{
public:
    explicit FreeTdsConfHeld(const QString& path);
    ~FreeTdsConfHeld();
    FreeTdsConfHeld(const FreeTdsConfHeld&) = delete;
    FreeTdsConfHeld& operator=(const FreeTdsConfHeld&) = delete;

private:
    std::unique_lock<std::recursive_mutex> hold_;
    bool had_;
    QByteArray old_;
};
