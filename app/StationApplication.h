#pragma once

#include <QApplication>
#include <functional>

// The station's application object. The station's handlers trap their own
// errors (Station::handle); an exception that still reaches the event loop's
// edge is a fault of the program, and ends it the same way: through the
// fatal end runStation installs (Station::fail), which logs it, shows it and
// ends the program with status 1.
class StationApplication : public QApplication
{
    Q_OBJECT
public:
    StationApplication(int& argc, char** argv);

    using FatalEnd = std::function<void(int number, const QString& text)>;
    // Empty while no station is there to tell the operator.
    void setFatalEnd(FatalEnd end) { fatalEnd_ = std::move(end); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportFatal(int number, const QString& text);

    FatalEnd fatalEnd_;
};
