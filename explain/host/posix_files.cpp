// The companion's files and names on POSIX systems and under WASI: names
// are bytes, as the file system takes them, and a console shows them as
// they are.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "explain/host/host.h"

// A system without terminals or programs to start (WASI) has neither flag.
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace explain::host {

std::filesystem::path path_of(const std::string& name) {
    return name;
}

std::string name_of(const std::filesystem::path& path) {
    return path.string();
}

std::FILE* open_to_read(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

void write_utf8_to_console() {}
void restore_console() {}

std::FILE* create_new(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

}  // namespace explain::host
