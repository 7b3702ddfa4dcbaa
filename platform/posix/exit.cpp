// The exit handler of the POSIX and WASI backends: run by the C library's
// exit, after main returns.
#include <stdlib.h>

#include "platform/platform.h"

namespace platform {

namespace {

void (*exit_handler)() = nullptr;

void run_exit_handler() {
    if (exit_handler != nullptr) exit_handler();
}

}  // namespace

void at_exit(void (*handler)()) {
    static bool registered = false;
    exit_handler = handler;
    if (!registered) registered = atexit(run_exit_handler) == 0;
}

}  // namespace platform
