// The companion's host services under WASI, beside the files and names it
// shares with POSIX (posix_files.cpp). No signal reaches a WASI
// program: the runtime ends it where POSIX would signal it, and nothing of
// the program runs then, so a picture half written may stay (under its own
// temporary name, which no lookup takes for the map). The pending path
// still goes where the run ends at once.
#include <unistd.h>

#include <cstring>

#include "explain/host/host.h"

namespace explain::host {

namespace {

char pending[4096];
bool has_pending = false;

}  // namespace

void remove_pending() {
    if (has_pending) unlink(pending);
    has_pending = false;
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
