#pragma once

#include <QApplication>

class MessageBox;

// The station's application object. The station's handlers trap their own
// errors (Station::handle); an exception that still reaches the event loop's
// edge is a fault of the program: it is shown and logged, and the program
// ends with status 1.
class StationApplication : public QApplication
{
    Q_OBJECT
public:
    StationApplication(int& argc, char** argv);

    void setMessageBox(MessageBox* messages) { messages_ = messages; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportFatal(int number, const QString& text);

    MessageBox* messages_ = nullptr;
    bool ending_ = false;
};
