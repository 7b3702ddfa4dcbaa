// The companion's host services under WASI. No signal reaches a WASI
// program: the runtime ends it where POSIX would signal it, and nothing of
// the program runs then, so a picture half written may stay (under its own
// temporary name, which no lookup takes for the map). The pending path
// still goes where the run ends at once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "explain/host/host.h"

namespace explain::host {

namespace {

char pending[4096];
bool has_pending = false;

}  // namespace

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

void remove_pending() {
    if (has_pending) unlink(pending);
    has_pending = false;
}

std::FILE* create_new(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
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

void remove_on_interrupt(const std::string& path) {
    has_pending = false;
    if (path.size() >= sizeof pending) return;
    std::memcpy(pending, path.c_str(), path.size() + 1);
    has_pending = true;
}

void keep_on_interrupt() {
    has_pending = false;
}

}  // namespace explain::host
