#include "db/FreeTdsConfHeld.h"

#include <QFile>

FreeTdsConfHeld::FreeTdsConfHeld(const QString& path)
    : had_(qEnvironmentVariableIsSet("FREETDSCONF")), old_(qgetenv("FREETDSCONF"))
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
