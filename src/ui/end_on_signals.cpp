// The self-pipe between the signal handler and the GUI thread.
#include "ui/end_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <iterator>

namespace ui {

namespace {

// Turns the listed signals into a callback on the thread that runs the object's event loop. The
// handler puts the signal number into a pipe as one byte, and a socket notifier wakes ReadPipe to
// take it out. The pipe and the old handlers are globals because a signal handler is given no
// object.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_old[std::size(kSignals)];

extern "C" void WriteSignalToPipe(int signalNumber) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

EndOnSignals::EndOnSignals(std::function<void(int)> end) : m_end(std::move(end)) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;  // the signals keep their default action: the program ends at once
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndOnSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &g_old[i]);
    }
}

EndOnSignals::~EndOnSignals() {
    if (g_pipe[0] == -1) {
        return;
    }
    // The old handlers go back before the pipe closes, so that none writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &g_old[i], nullptr);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndOnSignals::ReadPipe() {
    char byte = 0;
    // An empty non-blocking pipe gives -1 and ends the loop; later signals are drained without
    // another call to m_end.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        const bool first = m_received == 0;
        if (first) {
            m_received = static_cast<unsigned char>(byte);
        }
        if (first && m_end) {
            m_end(m_received);
        }
    }
}

}  // namespace ui
