// The WASI backend: the POSIX lookup over wasi-libc, without signals. A WASI
// program gets none: no Control-C reaches it (the runtime ends the instance
// instead) and a write to a reader that went away only fails, so the duties
// on interruption and lost writes hold with no handler.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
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

constexpr unsigned kMaxNameLength = 255;

// Straight into the guard: a local copy would get a canary of its own,
// checked against the new guard.
[[gnu::constructor]] void start_up() {
    getentropy(&__stack_chk_guard, sizeof __stack_chk_guard);
}

int open_folder(const char* folder) {
    if (folder == nullptr) return AT_FDCWD;
    return ::open(folder, O_RDONLY | O_DIRECTORY);
}

void close_folder(int folder) {
    if (folder != AT_FDCWD) ::close(folder);
}

// As on POSIX: the type is checked before the open, and the open handle
// confirmed to be the same regular file.
Handle open_regular_file(int folder, const char* name) {
    struct stat named;
    if (fstatat(folder, name, &named, 0) != 0 || !S_ISREG(named.st_mode)) return kInvalidHandle;
    int fd = openat(folder, name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return kInvalidHandle;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        ::close(fd);
        return kInvalidHandle;
    }
    return fd;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The other letter-case matches in byte order, each tried in turn, the
// folder listed again at each step (see the POSIX backend).
Handle open_other_match(int folder, const char* name, const char* upper) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY);
    if (listing < 0) return kInvalidHandle;
    DIR* directory = fdopendir(listing);
    if (directory == nullptr) {
        ::close(listing);
        return kInvalidHandle;
    }
    Handle handle = kInvalidHandle;
    char tried[kMaxNameLength + 1] = "";
    for (bool first = true; handle == kInvalidHandle; first = false) {
        char next[kMaxNameLength + 1];
        bool found = false;
        rewinddir(directory);
        while (const dirent* entry = readdir(directory)) {
            const char* candidate = entry->d_name;
            if (strcasecmp(candidate, name) != 0) continue;
            if (strcmp(candidate, name) == 0 || strcmp(candidate, upper) == 0) continue;
            if (!first && strcmp(candidate, tried) <= 0) continue;
            if (found && strcmp(candidate, next) >= 0) continue;
            strcpy(next, candidate);
            found = true;
        }
        if (!found) break;
        handle = open_regular_file(folder, next);
        strcpy(tried, next);
    }
    closedir(directory);
    return handle;
}

void (*exit_handler)() = nullptr;

void run_exit_handler() {
    if (exit_handler != nullptr) exit_handler();
}

bool wait_until_writable(Handle handle) {
    pollfd output = {handle, POLLOUT, 0};
    int ready;
    do
        ready = poll(&output, 1, -1);
    while (ready < 0 && errno == EINTR);
    return ready == 1;
}

}  // namespace

Handle open_for_reading(const char* folder, const char* name) {
    if (strlen(name) > kMaxNameLength) return kInvalidHandle;
    const int folder_handle = open_folder(folder);
    if (folder_handle < 0 && folder_handle != AT_FDCWD) return kInvalidHandle;
    Handle handle = open_regular_file(folder_handle, name);
    char upper[kMaxNameLength + 1];
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        upper[i] = ascii_upper(name[i]);
    upper[i] = '\0';
    if (handle == kInvalidHandle && strcmp(upper, name) != 0)
        handle = open_regular_file(folder_handle, upper);
    if (handle == kInvalidHandle) handle = open_other_match(folder_handle, name, upper);
    close_folder(folder_handle);
    return handle;
}

Handle open_exactly(const char* folder, const char* name) {
    const int folder_handle = open_folder(folder);
    if (folder_handle < 0 && folder_handle != AT_FDCWD) return kInvalidHandle;
    const Handle handle = open_regular_file(folder_handle, name);
    close_folder(folder_handle);
    return handle;
}

int read(Handle handle, void* buffer, unsigned size) {
    ssize_t count;
    do
        count = ::read(handle, buffer, size);
    while (count < 0 && errno == EINTR);
    return count < 0 ? -1 : static_cast<int>(count);
}

int write(Handle handle, const void* buffer, unsigned size) {
    const char* bytes = static_cast<const char*>(buffer);
    unsigned written = 0;
    while (written < size) {
        ssize_t count = ::write(handle, bytes + written, size - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) {
            if (!wait_until_writable(handle)) return -1;
            continue;
        }
        if (count <= 0) return -1;
        written += static_cast<unsigned>(count);
    }
    return static_cast<int>(written);
}

int close(Handle handle) {
    return ::close(handle) == 0 ? 0 : -1;
}

bool is_console(Handle handle) {
    return isatty(handle) != 0;
}

void at_exit(void (*handler)()) {
    static bool registered = false;
    exit_handler = handler;
    if (!registered) registered = atexit(run_exit_handler) == 0;
}

}  // namespace platform
