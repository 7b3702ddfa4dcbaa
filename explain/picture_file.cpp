/*
 * Decides whether a picture may be written under a given name, and writes it through a temporary
 * file that is renamed over the destination. write_picture resolves links, creates the temporary
 * file, gives the drawing function an ostream that passes its bytes to the C stream, then flushes,
 * closes and renames. An early return leaves the cleanup to the destructor of PendingFile. The
 * refusal and the comparison of names resolve links in the same way, so they judge the place the
 * write would replace.
 */
#include "explain/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <streambuf>
#include <system_error>

#include "explain/host/host.h"
#include "explain/reports.h"
#include "explain/text.h"

namespace explain {

namespace fs = std::filesystem;

namespace {

// An output stream's buffer over a C stream, which reports its own errors.
class FileBuffer : public std::streambuf {
  public:
    explicit FileBuffer(std::FILE* file) : file_(file) {}

  protected:
    // No put area is ever set, so single characters arrive here and runs of them in xsputn, and
    // both reach the C stream in order. An eof argument carries no character; not_eof answers that
    // nothing failed.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return static_cast<std::streamsize>(
            std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_));
    }

  private:
    std::FILE* file_;
};

// The file a picture name stands for: a symbolic link's target, so that the
// link stays.
fs::path destination_of(const fs::path& file) {
    std::error_code error;
    if (fs::is_symlink(file, error)) {
        fs::path target = fs::canonical(file, error);
        if (!error) return target;
    }
    return file;
}

fs::path folder_of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The new file that takes the picture until it is whole, and is gone
// unless it is renamed into place.
class PendingFile {
  public:
    // The members tell what is left to undo: file_ is null once closed, and path_ is empty before
    // the creation and after the rename. Closing comes first, since some systems refuse to remove
    // an open file.
    ~PendingFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
        host::keep_on_interrupt();
    }

    // Beside `destination`, under a name of its own that no map lookup
    // matches.
    std::optional<std::string> create(const fs::path& destination) {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[16];
            // The suffix takes 13 characters and a terminator, which fit in 16: "a.svg" may become
            // ".a.svg.0012ab3f.tmp". Sharing the destination's folder keeps the rename within one
            // file system.
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
            const fs::path candidate =
                folder_of(destination) /
                host::path_of("." + host::name_of(destination.filename()) + suffix);
            // The name is handed over before the file is created, so that no interrupt can fall
            // between the two.
            host::remove_on_interrupt(host::name_of(candidate));
            errno = 0;
            file_ = host::create_new(host::name_of(candidate));
            if (file_ != nullptr) {
                path_ = candidate;
                return std::nullopt;
            }
            if (errno != EEXIST) break;
        }
        host::keep_on_interrupt();
        return errno != 0 ? std::strerror(errno) : "cannot be created";
    }

    std::FILE* file() const { return file_; }

    std::optional<std::string> close_and_move_to(const fs::path& destination) {
        // FileBuffer has no sync of its own, so out.flush() leaves bytes in the C stream, and a
        // full disk may show only here. errno is saved at once because fclose may change it.
        const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
        const int error = errno;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!written || !closed) return error != 0 ? std::strerror(error) : "cannot be written";
        std::error_code moved;
        fs::rename(path_, destination, moved);
        if (moved) return moved.message();
        path_.clear();
        return std::nullopt;
    }

  private:
    std::FILE* file_ = nullptr;
    fs::path path_;
};

}  // namespace

std::optional<std::string> picture_refusal(const std::string& name, const Target& target) {
    const fs::path file = host::path_of(name);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return "is not a regular file: a picture is written only to a regular file or a new name";
    // equivalent compares the files themselves, so another spelling of the map or a hard link to
    // it is caught; a name that does not exist yet matches none.
    for (const fs::path& map : target.map_files)
        if (fs::equivalent(file, map, error))
            return "is the map itself, and a map is never written to";
    const fs::path destination = destination_of(file);
    const fs::path map_folder =
        target.folder.empty() ? fs::path(".") : host::path_of(target.folder);
    if (is_map_name(host::name_of(destination.filename())) &&
        fs::equivalent(folder_of(destination), map_folder, error))
        return "would be taken for the map: beside a map, no picture is named main.map in any "
               "letter case";
    return std::nullopt;
}

bool same_picture_file(const std::string& one, const std::string& other) {
    // The file need not be there yet; its folder must be.
    const auto resolved = [](const std::string& name) {
        const fs::path destination = destination_of(host::path_of(name));
        std::error_code error;
        const fs::path folder = fs::canonical(folder_of(destination), error);
        // In the folder "/work", both "a.svg" and "./a.svg" become "/work/a.svg". If the folder
        // cannot be resolved, the paths are compared as spelled.
        return error ? destination.string() : (folder / destination.filename()).string();
    };
    return resolved(one) == resolved(other);
}

std::optional<std::string> write_picture(const std::string& file, const Report& report,
                                         void (*write)(std::ostream&, const Report&)) {
    const fs::path destination = destination_of(host::path_of(file));
    PendingFile pending;
    if (std::optional<std::string> error = pending.create(destination)) return error;
    FileBuffer buffer(pending.file());
    std::ostream out(&buffer);
    // The drawing function returns nothing, so a failure shows only in the stream's state;
    // clearing errno keeps an older error out of the message.
    errno = 0;
    write(out, report);
    out.flush();
    if (!out) return errno != 0 ? std::strerror(errno) : "cannot be written";
    return pending.close_and_move_to(destination);
}

}  // namespace explain
