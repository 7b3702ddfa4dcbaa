// The companion's host services on Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "explain/host/host.h"

namespace explain::host {

namespace {

wchar_t pending[MAX_PATH + 1];
volatile LONG has_pending = 0;

std::wstring wide(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
    return result;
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

std::FILE* create_new(const std::string& path) {
    const std::wstring name = wide(path);
    const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        _wunlink(name.c_str());
        errno = error;
    }
    return file;
}

void remove_on_interrupt(const std::string& path) {
    install_once();
    InterlockedExchange(&has_pending, 0);
    const std::wstring name = wide(path);
    if (name.size() >= MAX_PATH) return;
    std::memcpy(pending, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    InterlockedExchange(&has_pending, 1);
}

void keep_on_interrupt() {
    InterlockedExchange(&has_pending, 0);
}

}  // namespace explain::host
