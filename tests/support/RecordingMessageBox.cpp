/*
 * Keeps each message in shown, in order, instead of displaying it.
 */
#include "tests/support/RecordingMessageBox.h"

void RecordingMessageBox::present(const Message& message)
{
    shown.append(message);
}
