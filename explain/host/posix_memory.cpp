// A map held in memory as a file that the tool's reader takes: on Linux a
// memory file, elsewhere a file in the temporary folder whose name is gone
// before a byte is written. Either way nothing stands in a folder to be
// left behind, swapped or read by another.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "explain/host/host.h"

namespace explain::host {

namespace {

int nameless_file() {
#ifdef MFD_CLOEXEC
    return memfd_create("telmcksum-map", MFD_CLOEXEC);
#else
    const char* folder = getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/.telmcksum-map-XXXXXXXX";
    const int file = mkstemp(name.data());
    if (file >= 0) unlink(name.c_str());
    return file;
#endif
}

}  // namespace

platform::Handle handle_of_bytes(std::string_view bytes) {
    const int file = nameless_file();
    if (file < 0) return platform::kInvalidHandle;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            close(file);
            return platform::kInvalidHandle;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (lseek(file, 0, SEEK_SET) != 0) {
        close(file);
        return platform::kInvalidHandle;
    }
    return file;
}

}  // namespace explain::host
