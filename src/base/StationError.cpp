/*
 * Builds StationError, keeping its message as what() text and as a QString beside the number.
 */
#include "base/StationError.h"

StationError::StationError(int number, const QString& message)
    : std::runtime_error(message.toStdString()), number_(number), message_(message)
{
}
