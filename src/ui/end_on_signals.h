// The signals that ask a desktop program to end (an interrupt, a stop from the system or the
// session, a hang-up) reach the window on its own thread, where it can stop a run cleanly.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ui {

// While it exists SIGINT, SIGTERM and SIGHUP call `end` on the GUI thread with the signal's
// number, through a pipe that the signal handler writes one byte to (all a handler may safely
// do). Only one may exist at a time; the old handlers come back when it goes.
class EndOnSignals : public QObject {
    Q_OBJECT

public:
    explicit EndOnSignals(std::function<void(int)> end);
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

    // The first signal that came, 0 while none has.
    int Received() const { return m_received; }

private:
    void ReadPipe();

    std::function<void(int)> m_end;
    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};

}  // namespace ui
