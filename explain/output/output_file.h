// Where a file that the companion writes may go (a picture, what each
// hexagon holds, a report, a repaired copy), and writing it there whole or
// not at all, under its own name and never through it. Every writer gives
// its bytes through a callback; this file knows none of them.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "explain/host/host.h"
#include "explain/run/paths.h"

namespace explain {

// Why a name that stands for the map is refused.
constexpr char kIsTheMap[] = "is the map itself, and a map is never written to";

// How the file that takes a picture until it is whole is named: a run
// ended by SIGKILL leaves it, and the manual page tells it.
constexpr char kUnfinishedPrefix[] = ".telmcksum-explain-unfinished-";

// The new file that takes an output until it is whole, and is gone unless
// it is renamed into place: on its destruction, or a signal that ends the
// run.
class PendingFile {
  public:
    explicit PendingFile(const host::Folder& folder) : folder_(folder) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // In the folder, under a short name of its own that no map lookup
    // matches and that tells whose it is, should a SIGKILL leave it: any
    // name that OUT may have leaves room for it. From its first byte it
    // has `mode` (less the umask, which is given back where it `replaces`
    // a file of that mode), never more. Why it cannot be, or nothing.
    std::optional<std::string> create(unsigned mode, bool replaces);
    std::FILE* file() const { return file_; }
    const std::string& name() const { return name_; }
    std::optional<std::string> close();
    std::optional<std::string> move_to(const std::string& picture);

  private:
    const host::Folder& folder_;
    std::FILE* file_ = nullptr;
    std::string name_;
};

// What writes an output's bytes to the file it is given; false where it
// knows that a write failed (the file's error flag is checked as well).
using WriteTo = std::function<bool(std::FILE*)>;

// An output's name in its folder, which is held open from before the map
// is read, so that the output goes where the name stood when it was given.
class OutputFile {
  public:
    // `what` names the file in a refusal: a picture, a repaired copy.
    explicit OutputFile(const char* what = "picture") : what_(what) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Opens the folder of `file`, or, where `file` is "-", names a
    // descriptor or is a FIFO or a character device, opens that to write
    // through it: why it cannot be, or nothing. Nothing in /dev or /proc
    // is ever created or replaced.
    std::optional<std::string> open(const std::string& file);
    // Whether the picture goes through a descriptor or a device, which
    // cannot be read back.
    bool written_through() const { return through_ != nullptr; }

    // Why this may not be the picture of `target`'s map, or nothing: what
    // stands at the name is not a regular file or a link (a FIFO would hold
    // the run, a device act on the write), it is the map, or it would be
    // taken for the map. Told before the map is read, and the first two
    // again just before the picture is renamed into place.
    std::optional<std::string> refusal(const Target& target);

    // Whether both would be written as one file: "a.svg" and "./a.svg".
    bool same_file_as(const OutputFile& other) const;

    // Writes the picture to a new file in the folder and renames it onto
    // the name once it is whole, so that what stood there (a file, or a
    // link, which is replaced and never followed) is replaced only by a
    // complete picture, which keeps a replaced picture's mode; nothing is
    // left behind on a failure or when the run is interrupted. `write`
    // writes it: the SVG, what each hexagon holds, a report or a copy;
    // `report` is the map's, whose file is never replaced. Why it failed,
    // or nothing.
    std::optional<std::string> write(const Report& report, const WriteTo& write);

    // The folder held, by a path that leads through its handle, and the
    // picture's name in it: for reading back what was written.
    std::string folder_path() const { return folder_.path(); }
    const std::string& name() const { return name_; }
    // The file that write() wrote, where the host tells.
    std::optional<host::FileId> written() const { return written_; }

  private:
    // Why what stands at the name now may not be replaced by the picture of
    // the map that `report` read.
    std::optional<std::string> refusal_of(const host::Entry& entry, const Report* report) const;

    const char* what_;
    host::Folder folder_;
    std::string name_;
    // The files that the map may be read from, and their names themselves
    // where those are links: none of them is ever replaced.
    std::vector<host::FileId> map_files_;
    // The name resolved as the lookup sees it, and the map's names so: one
    // that matches is the map, whatever file numbers the two have.
    std::optional<std::string> resolved_;
    std::vector<std::string> map_names_;
    std::optional<host::FileId> written_;
    // The descriptor or device written through, and which file it is.
    std::FILE* through_ = nullptr;
    std::optional<host::FileId> through_id_;
};

}  // namespace explain
