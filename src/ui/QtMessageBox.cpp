/*
 * Shows a message as a modal box with only an OK button, over the given parent or else the active
 * window; an empty title falls back to applicationTitle(), and each CR LF in the text becomes one
 * line break.
 */
#include "ui/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

void QtMessageBox::present(const Message& message)
{
    // Over the station window, which is the active window while the station runs.
    QMessageBox box(parent_ ? parent_ : QApplication::activeWindow());
    switch (message.icon) {
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setWindowTitle(message.title.isEmpty() ? applicationTitle() : message.title);
    QString text = message.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    // Plain text, so angle brackets in a message show as typed rather than being taken as
    // rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
