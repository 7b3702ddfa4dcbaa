// The POSIX host backend. DOS matches file names without regard to letter
// case and has no SIGPIPE; this layer gives the tool the same world.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr unsigned kConsoleDeviceInfo = 0x80D3;
constexpr unsigned kMaxNameLength = 255;

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_upper_case_of(const char* candidate, const char* name) {
    for (; *name != '\0'; ++candidate, ++name)
        if (*candidate != ascii_upper(*name)) return false;
    return *candidate == '\0';
}

bool is_regular_file(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

// Several names may differ only in case (ASCII case: the tool never sets a
// locale, so strcasecmp folds nothing else). The name as asked wins, then its
// upper-case form (the DOS form), then the first match in byte order.
bool pick_name(const char* name, char* picked) {
    DIR* directory = opendir(".");
    if (directory == nullptr) return false;
    bool found = false;
    bool picked_upper = false;
    while (const dirent* entry = readdir(directory)) {
        const char* candidate = entry->d_name;
        if (strcasecmp(name, candidate) != 0) continue;
        if (!is_regular_file(candidate)) continue;
        bool upper = is_upper_case_of(candidate, name);
        if (found && (picked_upper || (!upper && strcmp(candidate, picked) > 0))) continue;
        strcpy(picked, candidate);
        found = true;
        picked_upper = upper;
    }
    closedir(directory);
    return found;
}

Handle open_regular_file(const char* name) {
    // O_NONBLOCK keeps a FIFO swapped in after the check from blocking.
    int fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kInvalidHandle;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return kInvalidHandle;
    }
    return fd;
}

void (*exit_handler)() = nullptr;

void run_exit_handler() {
    if (exit_handler != nullptr) exit_handler();
}

void on_interrupt(int) {
    static const char kReport[] = "Interrupted\r\n";
    ssize_t ignored = ::write(kStandardError, kReport, sizeof kReport - 1);
    (void)ignored;
    _exit(255);
}

// Runs before main: a reader that has gone away must not end the run, and
// Control-C ends it with return code 255, as on DOS.
[[gnu::constructor]] void start_up() {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction interrupt = {};
    interrupt.sa_handler = on_interrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, nullptr);
}

}  // namespace

Handle open_for_reading(const char* name) {
    Handle handle = open_regular_file(name);
    if (handle != kInvalidHandle) return handle;
    char picked[kMaxNameLength + 1];
    if (!pick_name(name, picked)) return kInvalidHandle;
    return open_regular_file(picked);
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
        if (count <= 0) return -1;
        written += static_cast<unsigned>(count);
    }
    return static_cast<int>(written);
}

int close(Handle handle) {
    return ::close(handle) == 0 ? 0 : -1;
}

unsigned device_info(Handle handle) {
    return isatty(handle) ? kConsoleDeviceInfo : 0;
}

void at_exit(void (*handler)()) {
    static bool registered = false;
    exit_handler = handler;
    if (!registered) registered = atexit(run_exit_handler) == 0;
}

}  // namespace platform
