// The WASI backend: the POSIX backend's files and exit handler
// (platform/posix/files.cpp, exit.cpp) over wasi-libc, without signals. A
// WASI program gets none: no Control-C reaches it (the runtime ends the
// instance instead) and a write to a reader that went away only fails, so
// the duties on interruption and lost writes hold with no handler. Here,
// what wasi-libc leaves to the program.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/platform.h"

// The stack canaries that the hardened build compiles in: wasi-libc leaves
// them to the program. The guard gets its random value before main.
extern "C" {
uintptr_t __stack_chk_guard = 0x5a17c0de;
[[noreturn]] void __stack_chk_fail() {
    abort();
}

// wasm32 has no exception handling here, and libc++ for WASI comes
// without its throwing half: a throw, which the C++ library makes only for
// a fault (a string past its largest size, a value of an empty optional),
// ends the run, as the C++ library would without exceptions.
[[noreturn]] void* __cxa_allocate_exception(size_t) {
    abort();
}
[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
    abort();
}
}

namespace platform {

namespace {

// Straight into the guard: a local copy would get a canary of its own,
// checked against the new guard.
[[gnu::constructor]] void start_up() {
    getentropy(&__stack_chk_guard, sizeof __stack_chk_guard);
}

}  // namespace

}  // namespace platform
