// Ends the program through the main window's orderly close when the system asks it to stop
// (SIGTERM, SIGINT, SIGHUP). The handler only writes a byte to a pipe; the main thread reads it
// through a socket notifier and closes the window there.
#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

class TQuitSignals : public QObject {
    Q_OBJECT
public:
    // Window is closed (as its close button does) when one of the signals arrives.
    explicit TQuitSignals(QWidget* Window, QObject* Parent = nullptr);
    ~TQuitSignals() override;

private:
    void SignalArrived();

    QPointer<QWidget> window_;
    QSocketNotifier* notifier_ = nullptr;
};
