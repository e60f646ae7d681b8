/*
 * Points FREETDSCONF at the caller's file for as long as a holder lives, under one recursive lock
 * shared by the whole process, and on destruction restores the old value or unsets the variable.
 */
#include "db/FreeTdsConfHeld.h"

#include <QFile>

namespace
{
std::recursive_mutex& confLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

// hold_ is declared first, so the lock is taken before the old value is read, and it is released
// only after the destructor has restored it.
FreeTdsConfHeld::FreeTdsConfHeld(const QString& path)
    : hold_(confLock()), had_(qEnvironmentVariableIsSet("FREETDSCONF")),
      old_(qgetenv("FREETDSCONF"))
{
    qputenv("FREETDSCONF", QFile::encodeName(path));
}

FreeTdsConfHeld::~FreeTdsConfHeld()
{
    if (had_)
        qputenv("FREETDSCONF", old_);
    else
        qunsetenv("FREETDSCONF");
}
