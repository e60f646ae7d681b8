#pragma once

#include <QApplication>

class MessageBox;

// The one place where errors that stop the program end up: no exception
// crosses Qt's event loop. ProgramEnd ends the program with its status; any
// other error is shown and logged, and ends the program with status 1.
class StationApplication : public QApplication {
    Q_OBJECT
public:
    StationApplication(int& argc, char** argv);

    void setMessageBox(MessageBox* messages) { messages_ = messages; }
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the box for an error no handler took care of.
    void reportFatal(int number, const QString& text);

private:
    void endWith(int status);

    MessageBox* messages_ = nullptr;
    bool ending_ = false;
};
