// The companion's host services on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "explain/host/host.h"

namespace explain::host {

namespace {

char pending[MAX_PATH + 1];
volatile LONG has_pending = 0;

// Runs on a thread of its own, before the tool's platform handler, which
// then ends the run as it always does.
BOOL WINAPI on_control(DWORD) {
    remove_pending();
    return FALSE;
}

}  // namespace

void remove_pending() {
    if (InterlockedExchange(&has_pending, 0) != 0) DeleteFileA(pending);
}

std::FILE* create_new(const std::string& path) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        _unlink(path.c_str());
        errno = error;
    }
    return file;
}

void remove_on_interrupt(const std::string& path) {
    static bool installed = false;
    if (!installed) installed = SetConsoleCtrlHandler(on_control, TRUE) != 0;
    InterlockedExchange(&has_pending, 0);
    if (path.size() >= sizeof pending) return;
    std::memcpy(pending, path.c_str(), path.size() + 1);
    InterlockedExchange(&has_pending, 1);
}

void keep_on_interrupt() {
    InterlockedExchange(&has_pending, 0);
}

}  // namespace explain::host
