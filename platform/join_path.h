// The path of `name` in a folder, for the host backends.
#pragma once

#include <stddef.h>
#include <string.h>

namespace platform {

// `folder`, `separator` and `name` in `path`, or `name` alone for the
// current folder (`folder` null). False when the path does not fit.
template <size_t kCapacity>
bool join_path(char (&path)[kCapacity], const char* folder, const char* name, char separator) {
    const size_t name_length = strlen(name);
    size_t folder_length = 0;
    if (folder != nullptr) {
        folder_length = strlen(folder);
        if (folder_length + 1 + name_length >= kCapacity) return false;
        memcpy(path, folder, folder_length);
        path[folder_length++] = separator;
    }
    if (folder_length + name_length >= kCapacity) return false;
    memcpy(path + folder_length, name, name_length + 1);
    return true;
}

}  // namespace platform
