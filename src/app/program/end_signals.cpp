#include "end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int Pipe[2] = {-1, -1};

void OnSignal(int signal) {
    const int saved = errno;  // the interrupted code may be about to read errno
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up: dropping this byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(Pipe[1], &number, 1);
    errno = saved;
}
}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (Pipe[0] >= 0) return;  // a second object would take the first one's signals
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Pipe[0] = Pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next signal of the kind has the system's meaning again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : kSignals) sigaction(s, &action, nullptr);
    Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &EndSignals::Read);
}

EndSignals::~EndSignals() {
    if (!Notifier) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

void EndSignals::Read() {
    unsigned char number = 0;
    while (read(Pipe[0], &number, 1) == 1) emit Received(number);
}
