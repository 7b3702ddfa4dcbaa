// The files of the POSIX host backend, which the WASI backend shares: the
// map found by the tool's pick rule, reads, and writes that wait as a
// blocking handle would. DOS matches file names without regard to letter
// case; this layer gives the tool the same world.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

// A system without terminals or programs to start (WASI) has neither flag.
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace platform {

namespace {

constexpr unsigned kMaxNameLength = 255;

char opened[kMaxNameLength + 1];

void keep_opened_name(const char* name) {
    size_t i = 0;
    for (; name[i] != '\0' && i < kMaxNameLength; ++i)
        opened[i] = name[i];
    opened[i] = '\0';
}

// A folder's handle, through which its names are looked up and opened, so
// that a map is found however long the folder's own path is. Only looking
// up is needed, which a folder that cannot be listed allows too.
#ifdef O_PATH
constexpr int kLookUpOnly = O_PATH;
#else
constexpr int kLookUpOnly = O_RDONLY;
#endif

int open_folder(const char* folder) {
    if (folder == nullptr) return AT_FDCWD;
    return ::open(folder, kLookUpOnly | O_DIRECTORY | O_CLOEXEC);
}

void close_folder(int folder) {
    if (folder != AT_FDCWD) ::close(folder);
}

// The type is checked before the open, so that no device or FIFO is ever
// opened (a device may act on an open). The open handle is then confirmed
// to be the same regular file, in case the name was swapped in between;
// O_NONBLOCK keeps a FIFO swapped in from blocking the open.
Handle open_regular_file(int folder, const char* name) {
    struct stat named;
    if (fstatat(folder, name, &named, 0) != 0 || !S_ISREG(named.st_mode)) return kInvalidHandle;
    int fd = openat(folder, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kInvalidHandle;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        ::close(fd);
        return kInvalidHandle;
    }
    keep_opened_name(name);
    return fd;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The other names of the folder that match `name` in some letter case (ASCII
// case: the tool never sets a locale, so strcasecmp folds nothing else), in
// byte order, each tried in turn until one opens. The two names tried
// directly are left out. Each step lists the folder again, so that no list
// of names has to be kept.
Handle open_other_match(int folder, const char* name, const char* upper) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// Waits until a handle that would block can take more bytes.
bool wait_until_writable(Handle handle) {
    pollfd output = {handle, POLLOUT, 0};
    int ready;
    do
        ready = poll(&output, 1, -1);
    while (ready < 0 && errno == EINTR);
    return ready == 1;
}

}  // namespace

// The pick rule: the name as asked, then its upper-case form (the DOS form),
// then the other matches in byte order; the first that opens as a regular
// file wins. The first two are tried directly, so that a folder that can be
// entered but not listed still gives them.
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

const char* opened_name() {
    return opened;
}

bool identify(Handle handle, FileIdentity* identity) {
    struct stat opened;
    if (fstat(handle, &opened) != 0) return false;
    *identity = {static_cast<unsigned long long>(opened.st_dev),
                 static_cast<unsigned long long>(opened.st_ino)};
    return true;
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
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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

}  // namespace platform
