// The companion's host services on POSIX systems: what it does on a signal,
// a picture's mode, and the descriptors and devices that an output is
// written through (its files and names are in posix_files.cpp, which WASI
// shares).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "explain/host/host.h"

namespace explain::host {

namespace {

// The file to remove, for a signal handler: it may read no string object.
int pending_folder = -1;
char pending[4096];
volatile sig_atomic_t has_pending = 0;

// Every signal whose default action ends the run, but the faults (SEGV,
// BUS, ILL, TRAP, FPE), whose handling a sanitizer's runtime takes over,
// SIGXFSZ, which is ignored, and SIGKILL, which no handler sees. The real-time signals are added
// where they are installed.
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGALRM,   SIGUSR1,
    SIGUSR2,   SIGPIPE, SIGXCPU, SIGSYS,  SIGPROF, SIGVTALRM,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
#ifdef NSIG
constexpr int kSignalCount = NSIG;
#else
constexpr int kSignalCount = 65;
#endif
// What each signal did before, by its number.
struct sigaction previous[kSignalCount];
sigset_t handled;

// Removes the file, then lets the signal do what it did before: the
// tool's platform reports Control-C and ends the run with 255; the others
// end it by their default action, so that the status is the signal's.
void on_ending_signal(int signal_number) {
    remove_pending();
    if (signal_number <= 0 || signal_number >= kSignalCount) return;
    const struct sigaction& before = previous[signal_number];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
        before.sa_handler != SIG_IGN) {
        before.sa_handler(signal_number);
        return;
    }
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    raise(signal_number);
}

void install(int signal_number, const struct sigaction& ending) {
    // Some systems give one signal two names.
    if (signal_number <= 0 || signal_number >= kSignalCount || sigismember(&handled, signal_number))
        return;
    sigaction(signal_number, nullptr, &previous[signal_number]);
    // A signal that the caller ignores stays ignored (the platform ignores
    // SIGPIPE, so that a lost write only loses its bytes).
    const struct sigaction& before = previous[signal_number];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) return;
    sigaction(signal_number, &ending, nullptr);
    sigaddset(&handled, signal_number);
}

void install_once() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A file-size limit makes the write fail, so that the half-written
    // file is removed, instead of ending the run with it in place.
    signal(SIGXFSZ, SIG_IGN);
    sigemptyset(&handled);
    struct sigaction ending = {};
    ending.sa_handler = on_ending_signal;
    // As the platform's own handler: a second Control-C ends the run at
    // once.
    ending.sa_flags = SA_NODEFER;
    sigemptyset(&ending.sa_mask);
    for (const int signal_number : kEndingSignals)
        install(signal_number, ending);
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        install(signal_number, ending);
#endif
}

}  // namespace

void Folder::set_mode(std::FILE* file, unsigned mode) const {
    fchmod(fileno(file), static_cast<mode_t>(mode));
}

void remove_pending() {
    if (has_pending) unlinkat(pending_folder, pending, 0);
    has_pending = 0;
}

// The signals are held from before the file stands until its name is
// noted, so that none comes between.
std::FILE* Folder::create_pending(const std::string& name, unsigned mode) const {
    install_once();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled, &before);
    std::FILE* file = create(name, mode);
    const int error = errno;
    if (file != nullptr) remove_on_interrupt(name);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return file;
}

void Folder::remove_on_interrupt(const std::string& name) const {
    install_once();
    has_pending = 0;
    if (name.size() >= sizeof pending) return;
    std::memcpy(pending, name.c_str(), name.size() + 1);
    pending_folder = static_cast<int>(handle_);
    has_pending = 1;
}

void keep_on_interrupt() {
    has_pending = 0;
}

std::size_t read_some(std::FILE* in, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fileno(in), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    // Only what stands as a regular file is opened (a link to one is
    // followed): opening a FIFO would release a writer that waits on it,
    // and opening a device may do anything. Then, should another file have
    // taken its place, without waiting for a FIFO's writer and never a
    // terminal's, and only the file that was looked at.
    struct stat looked;
    if (stat(path.c_str(), &looked) != 0 || !S_ISREG(looked.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status;
    std::optional<std::string> bytes;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == looked.st_dev &&
        status.st_ino == looked.st_ino && status.st_size >= 0 &&
        static_cast<uint64_t>(status.st_size) <= limit) {
        // Taken at its size at once: grown by doubling, a 32 MB buffer cost
        // 12 ms of fresh pages on every look at the file on disk.
        bytes.emplace();
        bytes->reserve(static_cast<std::size_t>(status.st_size));
        char block[65536];
        for (;;) {
            const ssize_t got = ::read(fd, block, sizeof block);
            if (got > 0 && bytes->size() + static_cast<std::size_t>(got) <= limit) {
                bytes->append(block, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                // Grown past the limit while it was read, or unreadable.
                if (got != 0) bytes.reset();
                break;
            }
        }
    }
    close(fd);
    return bytes;
}

namespace {

// The number at the end of `path` after `prefix`, where the rest is one.
std::optional<int> number_after(const std::string& path, const std::string& prefix) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
        return std::nullopt;
    int number = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return std::nullopt;
        number = number * 10 + (path[i] - '0');
    }
    return number;
}

std::FILE* written_through(int fd) {
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file == nullptr && fd >= 0) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

std::optional<int> descriptor_named(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") return 1;
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stderr") return 2;
    if (const auto number = number_after(path, "/dev/fd/")) return number;
    if (const auto number = number_after(path, "/proc/self/fd/")) return number;
    return number_after(path, "/proc/" + std::to_string(getpid()) + "/fd/");
}

std::optional<std::FILE*> open_through(const std::string& path) {
    // The descriptor itself, so that its file keeps its offset and its
    // flags: "--svg /dev/stdout >> all.svg" appends.
    if (const std::optional<int> named = descriptor_named(path)) {
        errno = 0;
        const int fd = fcntl(*named, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return written_through(-1);
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            close(fd);
            errno = EBADF;
            return written_through(-1);
        }
        return written_through(fd);
    }
    struct stat named;
    if (stat(path.c_str(), &named) != 0 || !(S_ISFIFO(named.st_mode) || S_ISCHR(named.st_mode)))
        return std::nullopt;
    // A FIFO's open waits for its reader, as a shell's redirection does.
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return written_through(-1);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
        close(fd);
        errno = EINVAL;
        return written_through(-1);
    }
    return written_through(fd);
}

std::optional<std::string> temporary_folder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    return folder.string();
}

bool in_system_folder(const std::string& path) {
    const std::filesystem::path given = path;
    std::error_code error;
    const std::string folder =
        std::filesystem::canonical(given.has_parent_path() ? given.parent_path() : ".", error)
            .string();
    if (error) return false;
    for (const std::string system : {"/dev", "/proc"})
        if (folder.compare(0, system.size(), system) == 0 &&
            (folder.size() == system.size() || folder[system.size()] == '/'))
            return true;
    return false;
}

}  // namespace explain::host
