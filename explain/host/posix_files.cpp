// The companion's files and names on POSIX systems and under WASI: names
// are bytes, as the file system takes them, and a console shows them as
// they are. A picture's folder is a descriptor, and every name in it is
// taken through the *at calls, so that no path is resolved twice.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "explain/host/host.h"

// A system without terminals or programs to start (WASI) has neither flag.
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace explain::host {

namespace {

// Only looking up, creating and renaming are needed, which a folder that
// cannot be listed allows too.
#ifdef O_PATH
constexpr int kLookUpOnly = O_PATH;
#else
constexpr int kLookUpOnly = O_RDONLY;
#endif

int descriptor(intptr_t handle) {
    return static_cast<int>(handle);
}

FileId id_in(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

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

std::optional<FileId> id_of(const std::string& path, bool follow_links) {
    struct stat status;
    if ((follow_links ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0)
        return std::nullopt;
    return id_in(status);
}

std::optional<FileId> id_of(std::FILE* file) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return std::nullopt;
    return id_in(status);
}

void Folder::close() {
    if (handle_ >= 0) ::close(descriptor(handle_));
    handle_ = -1;
}

bool Folder::open(const std::string& path) {
    const int folder = ::open(path.c_str(), kLookUpOnly | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    handle_ = folder;
    path_ = path;
    return true;
}

std::string Folder::path() const {
    const std::string through = "/proc/self/fd/" + std::to_string(descriptor(handle_));
    const std::optional<FileId> held = id();
    if (held && id_of(through, true) == held) return through;
    return path_.string();
}

std::optional<FileId> Folder::id() const {
    struct stat status;
    if (fstat(descriptor(handle_), &status) != 0) return std::nullopt;
    return id_in(status);
}

std::optional<Entry> Folder::entry(const std::string& name) const {
    struct stat status;
    if (fstatat(descriptor(handle_), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Entry();
        return std::nullopt;
    }
    Entry entry;
    entry.id = id_in(status);
    entry.mode = static_cast<unsigned>(status.st_mode & 0777);
    entry.kind = S_ISREG(status.st_mode)   ? Entry::Kind::kRegularFile
                 : S_ISLNK(status.st_mode) ? Entry::Kind::kLink
                                           : Entry::Kind::kOther;
    return entry;
}

std::FILE* Folder::create(const std::string& name, unsigned mode) const {
    const int fd = openat(descriptor(handle_), name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(mode & 0777));
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        remove(name);
        errno = error;
    }
    return file;
}

bool Folder::rename(const std::string& from, const std::string& to) const {
    return renameat(descriptor(handle_), from.c_str(), descriptor(handle_), to.c_str()) == 0;
}

void Folder::remove(const std::string& name) const {
    unlinkat(descriptor(handle_), name.c_str(), 0);
}

// POSIX and WASI streams have no text mode.
void set_binary_mode(std::FILE*) {}

}  // namespace explain::host
