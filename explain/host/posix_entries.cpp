// The entries of a folder on POSIX systems and under WASI.
#include <dirent.h>
#include <sys/stat.h>

#include "explain/host/host.h"

namespace explain::host {

// Lists a folder's names in readdir's order, each marked as a folder or not; one that cannot be
// opened gives an empty list.
std::vector<FolderEntry> entries_of(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return entries;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        // Flags of 0 follow links: a link to a folder counts as a folder, and a dangling link is
        // still listed, as none.
        const bool is_folder =
            fstatat(dirfd(listing), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        entries.push_back({name, is_folder});
    }
    closedir(listing);
    return entries;
}

}  // namespace explain::host
