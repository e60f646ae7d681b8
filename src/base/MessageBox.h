#pragma once

#include "base/Log.h"

#include <QString>

// Icons of the station's message boxes.
enum class MsgIcon { None, Critical, Exclamation, Information };

// One modal box with an OK button. An empty title shows the application's title.
struct Message {
    QString text;
    MsgIcon icon = MsgIcon::None;
    QString title;
};

// The one way the station shows a box. The real one is a modal QMessageBox;
// tests put a recorder in its place. Every implementation logs the box.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    // Logs the box, shows it, and returns when the operator has dismissed it.
    void show(const Message& message);

    // How many boxes are open right now (the form ignores the window
    // activation that follows the closing of one of its own boxes).
    static int openBoxes();

protected:
    virtual void present(const Message& message) = 0;
};

// The application's title, shown by boxes that have no title of their own.
QString applicationTitle();

// A bilingual box text: the two texts joined by two CR LF pairs.
QString bilingual(const QString& first, const QString& second);

// A server failure: the error icon and the title "Server Error".
Message serverErrorBox(const QString& text);

// The box of a procedure that traps its own errors: the error's standard
// text, the warning icon and the title "자료 관리".
Message dataManagementBox(const QString& errorText);

// The report of an error that stops the program: its number and standard
// text, the critical icon, the application's title.
Message fatalErrorBox(int number, const QString& text);

// How much a box matters in the log (base/Log.h).
LogPriority messageLogPriority(const Message& message);

// The log line of a box: "message icon=<icon> title=<title> text=<text>".
QString messageLogLine(const Message& message);
