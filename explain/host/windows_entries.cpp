// The entries of a folder on Windows, their names in UTF-8.
#include <windows.h>

#include "explain/host/host.h"

namespace explain::host {

std::vector<FolderEntry> entries_of(const std::string& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path_of(folder) / L"*").c_str(), &found);
    // A folder that cannot be searched gives an empty list, just like one without entries.
    if (search == INVALID_HANDLE_VALUE) return entries;
    // FindFirstFileW has already filled `found`, so the body runs before the next fetch.
    do {
        const std::wstring name = found.cFileName;
        // `continue` jumps to the loop's condition, so FindNextFileW still moves on.
        if (name == L"." || name == L"..") continue;
        entries.push_back({name_of(std::filesystem::path(name)),
                           (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

}  // namespace explain::host
