#pragma once

#include "base/MessageBox.h"

#include <QList>

// Records every box instead of showing it; tests read what the operator saw.
class RecordingMessageBox : public MessageBox
{
public:
    QList<Message> shown;

    void clear() { shown.clear(); }
    int count() const { return int(shown.size()); }
    const Message& last() const { return shown.last(); }

protected:
    void present(const Message& message) override;
};
