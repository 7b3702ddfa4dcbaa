// The companion's host service on Windows that the language server needs:
// the file on disk beside a document.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "explain/host/host.h"

namespace explain::host {

namespace {

// Whether Windows takes `path` for a device whatever folder it names: its
// last part CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (and COM or LPT
// with a superscript 1, 2 or 3), CONIN$, CONOUT$ or CLOCK$, in any letter
// case, also with an extension ("NUL.txt", "com1.map") or a colon, and
// with the dots and blanks that the system drops from a name's end
// ("CON. ", "aux .txt"). A path of the device space (\\.\COM1) or of
// another machine (\\host\share) begins with two slashes.
bool names_device(const std::string& path) {
    if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') &&
        (path[1] == '/' || path[1] == '\\'))
        return true;
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // C:NUL, without a slash after the drive.
    if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    name.erase(std::min(name.find_first_of(".:"), name.size()));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (name == device) return true;
    const std::string port = name.substr(0, 3);
    if (port != "COM" && port != "LPT") return false;
    const std::string number = name.substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    std::string name = path;
    // /C:/maps: the drive after the URI's slash.
    if (name.size() >= 3 && name[0] == '/' && name[2] == ':' &&
        ((name[1] >= 'A' && name[1] <= 'Z') || (name[1] >= 'a' && name[1] <= 'z')))
        name.erase(0, 1);
    // A device is never opened: opening a serial port or a printer may do
    // anything, and the console's input would wait. A folder is not opened
    // without FILE_FLAG_BACKUP_SEMANTICS; a pipe or a device by another
    // name is, and told apart by its type before a byte is read.
    if (names_device(name)) return std::nullopt;
    const HANDLE file = CreateFileW(path_of(name).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER length;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
        length.QuadPart >= 0 && static_cast<uint64_t>(length.QuadPart) <= limit) {
        bytes.emplace();
        char block[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            // Grown past the limit while it was read.
            if (bytes->size() + got > limit) {
                bytes.reset();
                break;
            }
            bytes->append(block, got);
        }
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace explain::host
