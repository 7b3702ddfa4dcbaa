// The companion's host services on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "explain/host/host.h"

// cmd hands a wildcard on as typed (maps\*), where a POSIX shell expands
// it: the C run-time library's start-up expands each argument with * or ?
// outside quotes into the names that match it, as Microsoft's own programs
// linked with setargv do, and keeps one that matches nothing as typed.
// mingw-w64's start-up reads this variable.
extern "C" {
int _dowildcard = -1;
}

namespace explain::host {

namespace {

// Long enough for any path the system takes.
wchar_t pending[32768];
volatile LONG has_pending = 0;

std::wstring wide(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
    return result;
}

// errno for the system's last error, for the messages that the POSIX
// backend gives.
void set_errno_from_system() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DIRECTORY:
            errno = ENOTDIR;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            errno = ENAMETOOLONG;
            break;
        default:
            errno = EIO;
    }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a name only to learn what it is: a folder too, and a link itself
// unless `follow_links`.
HANDLE open_to_look(const std::wstring& path, bool follow_links) {
    return CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

FileId id_in(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

HANDLE handle_of(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

volatile LONG console_output_page = 0;  // 0: left as it was

// Runs on a thread of its own, before the tool's platform handler, which
// then ends the run as it always does.
BOOL WINAPI on_control(DWORD) {
    remove_pending();
    restore_console();
    return FALSE;
}

void install_once() {
    static bool installed = false;
    if (!installed) installed = SetConsoleCtrlHandler(on_control, TRUE) != 0;
}

}  // namespace

std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(wide(name));
}

std::string name_of(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

std::FILE* open_to_read(const std::string& path) {
    return _wfopen(wide(path).c_str(), L"rb");
}

void write_utf8_to_console() {
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
    const UINT page = GetConsoleOutputCP();
    if (page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    InterlockedExchange(&console_output_page, static_cast<LONG>(page));
    install_once();
}

void restore_console() {
    const LONG page = InterlockedExchange(&console_output_page, 0);
    if (page != 0) SetConsoleOutputCP(static_cast<UINT>(page));
}

void remove_pending() {
    if (InterlockedExchange(&has_pending, 0) != 0) DeleteFileW(pending);
}

std::optional<FileId> id_of(const std::string& path, bool follow_links) {
    const HANDLE file = open_to_look(wide(path), follow_links);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    return id_in(information);
}

void Folder::close() {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
    handle_ = -1;
}

// The folder is held without sharing its deletion, so that it can be
// neither removed nor renamed while it is held, and every name in it is
// taken under the path the system gives for the handle: a link or junction
// on the way to it is resolved once.
bool Folder::open(const std::string& path) {
    const HANDLE folder =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    std::vector<wchar_t> resolved(32768);
    const bool known = GetFileInformationByHandle(folder, &information) != 0;
    const bool is_folder = known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD length = is_folder
                             ? GetFinalPathNameByHandleW(folder, resolved.data(),
                                                         static_cast<DWORD>(resolved.size()), 0)
                             : 0;
    if (length == 0 || length >= resolved.size()) {
        errno = known && !is_folder ? ENOTDIR : EIO;
        CloseHandle(folder);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(folder);
    path_ = std::wstring(resolved.data(), length);
    return true;
}

std::optional<int> descriptor_named(const std::string& path) {
    if (path == "-") return 1;
    return std::nullopt;
}

// Only standard output: a device name (CON, NUL) is left to the system as
// any other name is.
std::optional<std::FILE*> open_through(const std::string& path) {
    if (!descriptor_named(path)) return std::nullopt;
    const int fd = _dup(1);
    if (fd < 0) return nullptr;
    _setmode(fd, _O_BINARY);
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
}

std::optional<std::string> temporary_folder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    return name_of(folder);
}

bool in_system_folder(const std::string&) {
    return false;
}

std::string Folder::path() const {
    return name_of(path_);
}

std::optional<FileId> id_of(std::FILE* file) {
    BY_HANDLE_FILE_INFORMATION information;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    return id_in(information);
}

std::optional<FileId> Folder::id() const {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle_of(handle_), &information)) return std::nullopt;
    return id_in(information);
}

std::optional<Entry> Folder::entry(const std::string& name) const {
    const HANDLE file = open_to_look((path_ / path_of(name)).native(), false);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return Entry();
        set_errno_from_system();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    const bool on_disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!known) {
        errno = EIO;
        return std::nullopt;
    }
    Entry entry;
    entry.id = id_in(information);
    const DWORD attributes = information.dwFileAttributes;
    entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Entry::Kind::kLink
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !on_disk
                     ? Entry::Kind::kOther
                     : Entry::Kind::kRegularFile;
    return entry;
}

// A reparse point that stands at the name (a link, a junction) is not
// opened through: the creation fails as for any name that stands. A
// Windows file has no permission bits: it takes its folder's access.
std::FILE* Folder::create(const std::string& name, unsigned) const {
    const std::wstring path = (path_ / path_of(name)).native();
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        _close(fd);
        DeleteFileW(path.c_str());
        errno = error;
    }
    return stream;
}

// The permission bits are POSIX's; a Windows file has none to keep.
void Folder::set_mode(std::FILE*, unsigned) const {}

// MoveFileEx replaces a link at the new name, not what it names.
bool Folder::rename(const std::string& from, const std::string& to) const {
    const std::wstring source = (path_ / path_of(from)).native();
    const std::wstring destination = (path_ / path_of(to)).native();
    if (MoveFileExW(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    set_errno_from_system();
    return false;
}

void Folder::remove(const std::string& name) const {
    DeleteFileW((path_ / path_of(name)).c_str());
}

void Folder::remove_on_interrupt(const std::string& name) const {
    install_once();
    InterlockedExchange(&has_pending, 0);
    const std::wstring path = (path_ / path_of(name)).native();
    if (path.size() >= sizeof pending / sizeof pending[0]) return;
    std::memcpy(pending, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    InterlockedExchange(&has_pending, 1);
}

void keep_on_interrupt() {
    InterlockedExchange(&has_pending, 0);
}

// Control-C's handler runs on a thread of its own, which nothing here can
// hold off: between the making and the naming, a Control-C leaves the file.
std::FILE* Folder::create_pending(const std::string& name, unsigned mode) const {
    std::FILE* file = create(name, mode);
    if (file != nullptr) remove_on_interrupt(name);
    return file;
}

void set_binary_mode(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

// ReadFile on a pipe gives what has come, up to `size`; a pipe whose writer
// has gone ends the input (ERROR_BROKEN_PIPE), as a failure does.
std::size_t read_some(std::FILE* in, char* buffer, std::size_t size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    if (handle == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    const DWORD most = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle, buffer, most, &got, nullptr)) return 0;
    return got;
}

}  // namespace explain::host
