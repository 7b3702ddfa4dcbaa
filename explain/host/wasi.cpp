// The companion's host services under WASI, beside the files and names it
// shares with POSIX (posix_files.cpp). No signal reaches a WASI
// program: the runtime ends it where POSIX would signal it, and nothing of
// the program runs then, so a picture half written may stay (under its own
// temporary name, which no lookup takes for the map). The pending name
// still goes where the run ends at once. WASI has no permission bits, so a
// replaced picture has none to keep.
#include <unistd.h>

#include <cstring>

#include "explain/host/host.h"

namespace explain::host {

namespace {

int pending_folder = -1;
char pending[4096];
bool has_pending = false;

}  // namespace

void Folder::set_mode(std::FILE*, unsigned) const {}

// WASI gives a program neither devices nor a way to take a second handle
// on standard output: every name is a file's.
std::optional<int> descriptor_named(const std::string&) {
    return std::nullopt;
}

std::optional<std::FILE*> open_through(const std::string&) {
    return std::nullopt;
}

// Nothing is written through under WASI, so nothing needs one.
std::optional<std::string> temporary_folder() {
    return std::nullopt;
}

bool in_system_folder(const std::string&) {
    return false;
}

std::FILE* Folder::create_pending(const std::string& name, unsigned mode) const {
    std::FILE* file = create(name, mode);
    if (file != nullptr) remove_on_interrupt(name);
    return file;
}

void remove_pending() {
    if (has_pending) unlinkat(pending_folder, pending, 0);
    has_pending = false;
}

void Folder::remove_on_interrupt(const std::string& name) const {
    has_pending = false;
    if (name.size() >= sizeof pending) return;
    std::memcpy(pending, name.c_str(), name.size() + 1);
    pending_folder = static_cast<int>(handle_);
    has_pending = true;
}

void keep_on_interrupt() {
    has_pending = false;
}

}  // namespace explain::host
