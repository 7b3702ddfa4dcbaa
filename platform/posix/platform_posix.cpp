// The POSIX host backend: its files (files.cpp) and exit handler
// (exit.cpp), which the WASI backend shares, and here what only a POSIX
// system has, its signals. DOS has no SIGPIPE; this layer gives the tool
// the same world.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

namespace {

volatile sig_atomic_t interrupted = 0;

// The report goes out only if standard error can take it at once: a full
// pipe must not hold the run. SA_NODEFER lets a second Control-C in here,
// and that one ends the run without a word.
void on_interrupt(int) {
    if (interrupted) _exit(255);
    interrupted = 1;
    static const char kReport[] = "Interrupted\r\n";
    pollfd error_output = {kStandardError, POLLOUT, 0};
    if (poll(&error_output, 1, 0) == 1 && (error_output.revents & POLLOUT) != 0) {
        ssize_t ignored = ::write(kStandardError, kReport, sizeof kReport - 1);
        (void)ignored;
    }
    _exit(255);
}

// Runs before main: a reader that has gone away or a file-size limit must
// not end the run (the write fails instead), and Control-C ends it with
// return code 255, as on DOS.
[[gnu::constructor]] void start_up() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction interrupt = {};
    interrupt.sa_handler = on_interrupt;
    interrupt.sa_flags = SA_NODEFER;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, nullptr);
}

}  // namespace

}  // namespace platform
