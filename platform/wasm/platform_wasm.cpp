// The WebAssembly backend: every service is a call into the JavaScript host
// (module "env"), which owns the files, the streams and Control-C. A folder
// or name is passed as the address of its NUL-terminated bytes in the
// module's memory; a null folder is 0, the current folder.
#include "platform/platform.h"

int main();

// The host's calls: the names of platform.h, as the JavaScript side sees them.
extern "C" {
[[clang::import_module("env"), clang::import_name("open_for_reading")]] int host_open_for_reading(
    const char* folder, const char* name);
[[clang::import_module("env"), clang::import_name("open_exactly")]] int host_open_exactly(
    const char* folder, const char* name);
[[clang::import_module("env"), clang::import_name("read")]] int host_read(int handle, void* buffer,
                                                                          unsigned size);
[[clang::import_module("env"), clang::import_name("write")]] int host_write(int handle,
                                                                            const void* buffer,
                                                                            unsigned size);
[[clang::import_module("env"), clang::import_name("close")]] int host_close(int handle);
[[clang::import_module("env"), clang::import_name("is_console")]] int host_is_console(int handle);
}

namespace platform {

namespace {

void (*exit_handler)() = nullptr;
bool started = false;

}  // namespace

namespace {

// The host's lookup does not tell which name it took: the name asked for
// stands for it.
char opened[256];

Handle keep_name(Handle handle, const char* name) {
    if (handle == kInvalidHandle) return handle;
    unsigned i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof opened; ++i)
        opened[i] = name[i];
    opened[i] = '\0';
    return handle;
}

}  // namespace

Handle open_for_reading(const char* folder, const char* name) {
    return keep_name(host_open_for_reading(folder, name), name);
}

Handle open_exactly(const char* folder, const char* name) {
    return keep_name(host_open_exactly(folder, name), name);
}

const char* opened_name() {
    return opened;
}

// The page and the package hand the map over as bytes: no name stands for
// it.
bool identify(Handle, FileIdentity*) {
    return false;
}

int read(Handle handle, void* buffer, unsigned size) {
    return host_read(handle, buffer, size);
}

int write(Handle handle, const void* buffer, unsigned size) {
    return host_write(handle, buffer, size);
}

int close(Handle handle) {
    return host_close(handle);
}

bool is_console(Handle handle) {
    return host_is_console(handle) != 0;
}

void at_exit(void (*handler)()) {
    exit_handler = handler;
}

}  // namespace platform

// The run: the host instantiates the module, calls this once and ends the
// process (or the run of run()) with what it returns. The tool's state lives
// in the module's memory and is never reset, so a second call traps rather
// than run on what the first left behind; the host takes a fresh instance
// for each run.
extern "C" [[clang::export_name("telmcksum_start")]] int telmcksum_start() {
    if (platform::started) __builtin_trap();
    platform::started = true;
    const int result = main();
    if (platform::exit_handler != nullptr) platform::exit_handler();
    return result & 0xFF;
}
