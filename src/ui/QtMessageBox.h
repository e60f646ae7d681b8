#pragma once

#include "base/MessageBox.h"

class QWidget;

// The real box: a modal QMessageBox with an OK button, CR LF shown as a line break.
class QtMessageBox : public MessageBox
{
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}

protected:
    void present(const Message& message) override;

private:
    QWidget* parent_;
};
