#pragma once

#include "base/Result.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The options of the administrator's tools: each "--name VALUE" or
// "--name=VALUE", each of the known names at most once. The values by name,
// or what is wrong with the command line, in words for the administrator.
Result<QMap<QString, QString>> parseOptions(const QStringList& args, const QStringList& known);
