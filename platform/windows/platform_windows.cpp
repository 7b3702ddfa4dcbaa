// The Windows backend, on the Win32 API alone. Windows matches file names
// without regard to letter case, as DOS did; in a case-sensitive folder (one
// marked so, or a Unix folder under Wine) several names may match, and the
// pick rule of the POSIX backend decides.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>

#include "platform/join_path.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr char kSeparator = '\\';
constexpr unsigned kMaxNameLength = 255;

// The tool opens one file at a time; a few slots leave room.
constexpr Handle kFirstFile = 3;
constexpr int kFileSlots = 4;
HANDLE files[kFileSlots];             // null: free
char opened[kMaxNameLength * 3 + 1];  // UTF-8 takes up to 3 bytes a UTF-16 unit

HANDLE system_handle(Handle handle) {
    if (handle == kStandardOutput) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == kStandardError) return GetStdHandle(STD_ERROR_HANDLE);
    if (handle >= kFirstFile && handle < kFirstFile + kFileSlots &&
        files[handle - kFirstFile] != nullptr)
        return files[handle - kFirstFile];
    return INVALID_HANDLE_VALUE;
}

// The tool's names are UTF-8 (ASCII, for the tool itself), and every name
// the system gives or takes is UTF-16: no code page comes between them.
bool widen(const char* name, wchar_t (&wide)[MAX_PATH]) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, MAX_PATH) != 0;
}

bool narrow(const wchar_t* name, char* utf8, int room) {
    return WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, room, nullptr, nullptr) != 0;
}

bool names_a_file(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens a name already judged a file by its attributes. The open handle is
// then confirmed to be a file on disk, in case the name was swapped in
// between or is a link to something else. Writers and deleters may share
// it: checking a map must neither lock it nor fail while an editor has it
// open.
Handle open_file(const char* folder, const char* name) {
    int slot = 0;
    while (slot < kFileSlots && files[slot] != nullptr)
        ++slot;
    char path[MAX_PATH];
    wchar_t wide[MAX_PATH];
    if (slot == kFileSlots || !join_path(path, folder, name, kSeparator) || !widen(path, wide))
        return kInvalidHandle;
    HANDLE file =
        CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        !names_a_file(information.dwFileAttributes)) {
        CloseHandle(file);
        return kInvalidHandle;
    }
    files[slot] = file;
    if (strlen(name) < sizeof opened) strcpy(opened, name);
    return kFirstFile + slot;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && ascii_upper(*a) == ascii_upper(*b); ++a, ++b) {
    }
    return *a == *b;
}

// The pick rule: the name as asked, then its upper-case form (the DOS
// form), then the other matches in byte order.
enum Rank { kNothingTried = -1, kAsAsked, kUpperCase, kOtherCase, kNoMatch };

struct Match {
    int rank;
    char name[kMaxNameLength + 1];
};

int rank_of(const char* candidate, const char* name, const char* upper) {
    if (strcmp(candidate, name) == 0) return kAsAsked;
    return strcmp(candidate, upper) == 0 ? kUpperCase : kOtherCase;
}

bool comes_before(const Match& a, const Match& b) {
    return a.rank != b.rank ? a.rank < b.rank : strcmp(a.name, b.name) < 0;
}

// The name as asked, matched by the system: what a folder that cannot be
// listed still gives, and a file named exactly.
Handle open_unlisted(const char* folder, const char* name) {
    char path[MAX_PATH];
    wchar_t wide[MAX_PATH];
    if (!join_path(path, folder, name, kSeparator) || !widen(path, wide)) return kInvalidHandle;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !names_a_file(attributes)) return kInvalidHandle;
    return open_file(folder, name);
}

// A folder that cannot be listed still gives the two names tried
// directly: the name as asked, then its upper-case form.
Handle open_unlisted_either(const char* folder, const char* name, const char* upper) {
    const Handle handle = open_unlisted(folder, name);
    if (handle != kInvalidHandle || strcmp(name, upper) == 0) return handle;
    return open_unlisted(folder, upper);
}

}  // namespace

// The first match that opens as a file wins. Each step lists the folder
// again for the next match after the one that failed, so that no list of
// names has to be kept.
Handle open_for_reading(const char* folder, const char* name) {
    const size_t length = strlen(name);
    char pattern[MAX_PATH];
    wchar_t wide_pattern[MAX_PATH];
    if (length > kMaxNameLength || !join_path(pattern, folder, "*", kSeparator) ||
        !widen(pattern, wide_pattern))
        return kInvalidHandle;
    char upper[kMaxNameLength + 1];
    for (size_t i = 0; i <= length; ++i)
        upper[i] = ascii_upper(name[i]);
    Match tried = {kNothingTried, ""};
    for (;;) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(wide_pattern, &entry);
        if (search == INVALID_HANDLE_VALUE)
            return tried.rank == kNothingTried ? open_unlisted_either(folder, name, upper)
                                               : kInvalidHandle;
        Match next = {kNoMatch, ""};
        do {
            // A name that matches has the length of `name`, so it fits.
            char candidate[3 * MAX_PATH];
            if (!narrow(entry.cFileName, candidate, sizeof candidate) ||
                !same_ignoring_case(candidate, name) || !names_a_file(entry.dwFileAttributes))
                continue;
            Match match = {rank_of(candidate, name, upper), ""};
            strcpy(match.name, candidate);
            if (comes_before(tried, match) && comes_before(match, next)) next = match;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        if (next.rank == kNoMatch) return kInvalidHandle;
        const Handle handle = open_file(folder, next.name);
        if (handle != kInvalidHandle) return handle;
        tried = next;
    }
}

Handle open_exactly(const char* folder, const char* name) {
    return open_unlisted(folder, name);
}

const char* opened_name() {
    return opened;
}

bool identify(Handle handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(system_handle(handle), &information)) return false;
    *identity = {information.dwVolumeSerialNumber,
                 (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                     information.nFileIndexLow};
    return true;
}

int read(Handle handle, void* buffer, unsigned size) {
    DWORD count;
    if (!ReadFile(system_handle(handle), buffer, size, &count, nullptr)) return -1;
    return static_cast<int>(count);
}

int write(Handle handle, const void* buffer, unsigned size) {
    // A pipe's reader may take a write of no bytes for the end of the data.
    if (size == 0) return 0;
    HANDLE system = system_handle(handle);
    const char* bytes = static_cast<const char*>(buffer);
    unsigned written = 0;
    while (written < size) {
        DWORD count;
        if (!WriteFile(system, bytes + written, size - written, &count, nullptr)) return -1;
        // A pipe in no-wait mode takes only what fits: offer the rest again
        // in a moment, as a blocking handle would wait.
        if (count == 0) Sleep(1);
        written += count;
    }
    return static_cast<int>(written);
}

int close(Handle handle) {
    HANDLE system = system_handle(handle);
    if (handle < kFirstFile || system == INVALID_HANDLE_VALUE) return -1;
    files[handle - kFirstFile] = nullptr;
    return CloseHandle(system) ? 0 : -1;
}

bool is_console(Handle handle) {
    DWORD mode;
    return GetConsoleMode(system_handle(handle), &mode) != 0;
}

namespace {

void (*exit_handler)() = nullptr;

volatile LONG interrupted = 0;

DWORD WINAPI report_interruption(void*) {
    static const char kReport[] = "Interrupted\r\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kReport, sizeof kReport - 1, &written, nullptr);
    return 0;
}

// The system calls this on a thread of its own while the run goes on. The
// report gets a moment to go out on yet another thread: a full pipe or a
// console held by a selection must not hold the run. TerminateProcess ends
// the run without the exit handler and without the library's clean-up,
// which might wait on a lock that the stopped main thread holds. A second
// Control-C while the report is under way ends the run at once.
BOOL WINAPI on_control(DWORD event) {
    constexpr DWORD kReportWaitMilliseconds = 200;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (InterlockedExchange(&interrupted, 1) == 0) {
        HANDLE reporter = CreateThread(nullptr, 0, report_interruption, nullptr, 0, nullptr);
        if (reporter != nullptr) WaitForSingleObject(reporter, kReportWaitMilliseconds);
    }
    TerminateProcess(GetCurrentProcess(), 255);
    return TRUE;
}

}  // namespace

void at_exit(void (*handler)()) {
    exit_handler = handler;
}

}  // namespace platform

// The run-time start. The C run-time library's start-up calls main and
// would end the process with all 32 bits of its result: -1 would reach
// %ERRORLEVEL% as -1 and fail IF ERRORLEVEL 255, where DOS gave 255. The
// program is linked with -Wl,--wrap=main (see CMakeLists.txt beside this
// file), so the library's call comes here, __real_main is the program's main,
// and the process ends here with the low eight bits. The arguments are
// passed on for a program that takes them; one whose main takes none
// ignores them, as the C calling convention allows.
extern "C" int __real_main(int argc, char** argv, char** envp);

// The library's wide arguments, split and, where the program asks for it
// with _dowildcard (the companion does), wildcards expanded by the same
// rules as the narrow ones.
struct StartupInfo {
    int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** envp, int expand,
                              StartupInfo* info);
extern "C" int _dowildcard;

namespace {

// The arguments as UTF-8, so that a name in any script reaches the program
// whole; the narrow ones hold only what the ANSI code page can spell. Kept
// for the whole run.
char** utf8_arguments(int argc, char** argv) {
    int count;
    wchar_t** wide;
    wchar_t** environment;
    StartupInfo info = {0};
    if (__wgetmainargs(&count, &wide, &environment, _dowildcard, &info) != 0 || count != argc)
        return argv;
    HANDLE heap = GetProcessHeap();
    auto** arguments = static_cast<char**>(HeapAlloc(heap, 0, sizeof(char*) * (count + 1)));
    if (arguments == nullptr) return argv;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        arguments[i] = size > 0 ? static_cast<char*>(HeapAlloc(heap, 0, size)) : nullptr;
        if (arguments[i] == nullptr || !platform::narrow(wide[i], arguments[i], size)) return argv;
    }
    arguments[count] = nullptr;
    return arguments;
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv, char** envp) {
    // A process started in a new process group keeps ignoring Control-C, as
    // its parent asked; Control-Break still ends it.
    SetConsoleCtrlHandler(platform::on_control, TRUE);
    const int result = __real_main(argc, utf8_arguments(argc, argv), envp);
    if (platform::exit_handler != nullptr) platform::exit_handler();
    ExitProcess(static_cast<UINT>(result) & 0xFF);
}
