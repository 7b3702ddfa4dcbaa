// The few services of the host system that the companion needs beyond the
// C++ library: a folder held open, in which a picture is created and
// renamed into place by name, and a file that must not outlive an
// interrupted run. One backend per host, chosen at link time as the tool's
// platform is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace explain::host {

// Names as the program holds them (the bytes of the command line on POSIX,
// UTF-8 on Windows) as paths for the file system, and back.
std::filesystem::path path_of(const std::string& name);
std::string name_of(const std::filesystem::path& path);

// Opens `path` for reading, to find out whether it can be read.
std::FILE* open_to_read(const std::string& path);

// Makes a console show the UTF-8 that the reports are written in, and gives
// it back its own code page, which outlives the run: by the end of the run,
// or on Control-C.
void write_utf8_to_console();
void restore_console();

// Which file a name stands for: its device and its number there.
struct FileId {
    uint64_t device = 0;
    uint64_t file = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What stands at a name, the name itself and never what a link names.
struct Entry {
    enum class Kind { kNothing, kRegularFile, kLink, kOther };
    Kind kind = Kind::kNothing;
    FileId id;
    unsigned mode = 0;  // a regular file's permission bits, where the host has them
};

// The descriptor that `path` names: "-" standard output, and on POSIX
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N.
// Nothing for any other path.
std::optional<int> descriptor_named(const std::string& path);

// Where an output is written through what stands at `path`, never
// replaced: a descriptor that it names, a FIFO, a character device or a
// terminal, opened without being created or truncated and checked once
// open. Nothing where `path` is none of them; a null file, with errno set,
// where it is one and cannot be opened.
std::optional<std::FILE*> open_through(const std::string& path);

// Whether `path` lies in a folder of the system's own (/dev, /proc), where
// a file is never created or replaced.
bool in_system_folder(const std::string& path);

// The folder for temporary files (TMPDIR, or the system's); nothing where
// the host has none.
std::optional<std::string> temporary_folder();

// The file that `file` writes; nothing where the host cannot tell.
std::optional<FileId> id_of(std::FILE* file);

// The file `path` stands for, a link followed or not; nothing where there
// is none or the host cannot tell.
std::optional<FileId> id_of(const std::string& path, bool follow_links);

// A folder held open from before a map is read until its picture is in
// place: every name is taken in this folder, whatever becomes of the path
// that led to it meanwhile.
class Folder {
  public:
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { close(); }

    // False, with errno set, where it cannot be opened.
    bool open(const std::string& path);
    // Lets go of the folder, as the destructor does: Windows removes no
    // folder that is held.
    void close();
    std::optional<FileId> id() const;
    // A path that leads to this folder itself: through its handle where
    // the system has a name for that (/proc/self/fd/N), else the path the
    // system resolved, else the path it was opened by.
    std::string path() const;
    // What stands at `name`; nothing, with errno set, where the folder
    // cannot tell.
    std::optional<Entry> entry(const std::string& name) const;
    // A new regular file `name`, for writing: never through a name that
    // already stands, not even a dangling link. `mode` is its permission
    // bits from its first byte, less the umask, where the host has them.
    // Null, with errno set, when it cannot.
    std::FILE* create(const std::string& name, unsigned mode = 0666) const;
    // As create, and the file is removed should the run be ended by
    // Control-C or a signal before keep_on_interrupt(), with no moment
    // between its making and that in which a signal would leave it; a name
    // that stands already (another run's) is never removed.
    std::FILE* create_pending(const std::string& name, unsigned mode) const;
    // Gives the file `mode` (the permission bits of the picture it
    // replaces), where the host has them.
    void set_mode(std::FILE* file, unsigned mode) const;
    // Renames `from` onto `to` in this folder: what stands at `to`, a file
    // or a link, is replaced as a whole, and a link is never followed.
    // False, with errno set, on failure.
    bool rename(const std::string& from, const std::string& to) const;
    void remove(const std::string& name) const;

  private:
    // Removes `name` should the run be ended by Control-C or a signal
    // before keep_on_interrupt(); the run then ends as it would have. One
    // name is held at a time.
    void remove_on_interrupt(const std::string& name) const;

    // A descriptor on POSIX, a HANDLE on Windows.
    intptr_t handle_ = -1;
    // Windows: the folder's path as the system resolved it from the handle;
    // POSIX: as it was opened.
    std::filesystem::path path_;
};

void keep_on_interrupt();

// Makes `stream` pass its bytes as they are: Windows' text mode would turn
// each LF written into CR LF and take a CR LF read as LF. Nothing elsewhere.
// For the language server, whose message headers end in CR LF.
void set_binary_mode(std::FILE* stream);
// Reads what the input stream has, up to `size` bytes, without waiting for
// more than one read's worth: the count, 0 at its end or on failure. For
// the language server, which the POSIX and Windows hosts have.
std::size_t read_some(std::FILE* in, char* buffer, std::size_t size);
// The bytes of `path` where it names a regular file of at most `limit`
// bytes; nothing for a device, a FIFO or a folder, which a read of the
// whole could never end or never fit. `path` is as a file URI gives it:
// on Windows, /C:/maps/MAIN.MAP names C:\maps\MAIN.MAP. For the language
// server.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit);
// Removes that name now, where the run must end at once; safe where no
// memory is left.
void remove_pending();

// The entries of `folder`, "." and ".." left out; none where it cannot be
// listed.
struct FolderEntry {
    std::string name;
    bool is_folder = false;
};
std::vector<FolderEntry> entries_of(const std::string& folder);

}  // namespace explain::host
