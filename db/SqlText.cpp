/*
 * Copies the value and doubles each single quote, so "it's" becomes "it''s".
 */
#include "db/SqlText.h"

QString sqlQuoted(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return quoted;
}
