/*
 * Puts an output at its name so that a file there is replaced by a whole one or left as it was.
 * open() holds the folder or opens a stream to write through; refusal() gathers the ids and names
 * of the map's files; write() fills a PendingFile in that folder, checks the name against them
 * again and renames the file into place. A stream is written directly, with no pending file.
 * Failures come back as words, often taken from errno, which is why errno is cleared ahead of many
 * calls.
 */
#include "explain/output/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "explain/reports/text.h"

namespace explain {

namespace fs = std::filesystem;

namespace {

// Needs errno cleared before the call that failed, or an older error would be told. Where the call
// set none, the words given are used.
std::string error_text(const char* otherwise) {
    return errno != 0 ? std::strerror(errno) : otherwise;
}

}  // namespace

// name_ is filled only between create() and move_to(), so an early return in between removes the
// unfinished file, and a renamed one is left alone.
PendingFile::~PendingFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!name_.empty()) folder_.remove(name_);
    host::keep_on_interrupt();
}

std::optional<std::string> PendingFile::create(unsigned mode, bool replaces) {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both bounds are included and sizeof counts the closing zero byte: 52 letters make 53 bytes,
    // so the last index is 51.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = kUnfinishedPrefix;
        for (int i = 0; i < 8; ++i)
            candidate += kLetters[letter(random)];
        errno = 0;
        file_ = folder_.create_pending(candidate, mode);
        if (file_ != nullptr) {
            name_ = candidate;
            // The umask may have taken bits that the replaced file had.
            if (replaces) folder_.set_mode(file_, mode);
            return std::nullopt;
        }
        // Only a name already taken earns another try with new letters. Any other error ends the
        // loop with errno still set for the message.
        if (errno != EEXIST) break;
    }
    return error_text("cannot be created");
}

std::optional<std::string> PendingFile::close() {
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose may change errno, so the flush's error is kept aside and put back below when the
    // flush was the step that failed.
    const int error = errno;
    const bool closed = std::fclose(file_) == 0;
    // Keeps the destructor from closing the stream twice. name_ stays set, so the file is still
    // removed unless move_to() succeeds.
    file_ = nullptr;
    if (written && closed) return std::nullopt;
    errno = written ? errno : error;
    return error_text("cannot be written");
}

std::optional<std::string> PendingFile::move_to(const std::string& picture) {
    errno = 0;
    if (!folder_.rename(name_, picture)) return error_text("cannot be renamed into place");
    name_.clear();
    return std::nullopt;
}

OutputFile::~OutputFile() {
    if (through_ != nullptr) std::fclose(through_);
}

std::optional<std::string> OutputFile::open(const std::string& file) {
    errno = 0;
    // Three results: no value is an ordinary name, a null stream is one that could not be opened,
    // and anything else is written through.
    if (const std::optional<std::FILE*> through = host::open_through(file)) {
        if (*through == nullptr) return error_text("cannot be opened");
        through_ = *through;
        through_id_ = host::id_of(through_);
        return std::nullopt;
    }
    if (host::in_system_folder(file))
        return say(
            "is in a folder of the system's, where nothing is replaced: a {} is written there "
            "only through a descriptor, a FIFO or a device",
            what_);
    const fs::path path = host::path_of(file);
    name_ = host::name_of(path.filename());
    resolved_ = resolved_name(path);
    errno = 0;
    // A bare name such as "a.svg" has no parent path, so its folder is the current one.
    if (!folder_.open(path.has_parent_path() ? host::name_of(path.parent_path()) : "."))
        return error_text("its folder cannot be opened");
    return std::nullopt;
}

// Serves both checks: the early one passes no report, the one in write() adds the identity of the
// file that was really read.
std::optional<std::string> OutputFile::refusal_of(const host::Entry& entry,
                                                  const Report* report) const {
    using Kind = host::Entry::Kind;
    // A stream has no name to compare, so only file ids count here, and the entry passed in is not
    // looked at.
    if (through_ != nullptr) {
        for (const host::FileId& map : map_files_)
            if (through_id_ == map) return kIsTheMap;
        if (report != nullptr && report->map_identity &&
            through_id_ == host::FileId{report->map_identity->device, report->map_identity->file})
            return kIsTheMap;
        return std::nullopt;
    }
    if (entry.kind == Kind::kOther || name_.empty())
        return say(
            "is not a regular file: a {} is written only to a regular file, a new name, a FIFO "
            "or a character device",
            what_);
    // By its name, whether a file stands there or not.
    for (const std::string& map : map_names_)
        if (resolved_ && same_to_lookup(*resolved_, map)) return kIsTheMap;
    if (entry.kind == Kind::kNothing) return std::nullopt;
    // Ids catch what names miss, such as a hard link to the map under another name.
    for (const host::FileId& map : map_files_)
        if (entry.id == map) return kIsTheMap;
    if (report != nullptr && report->map_identity &&
        entry.id == host::FileId{report->map_identity->device, report->map_identity->file})
        return kIsTheMap;
    return std::nullopt;
}

std::optional<std::string> OutputFile::refusal(const Target& target) {
    for (const fs::path& map : target.map_files) {
        // Where the map's name is a link, both the file it leads to and the link itself are kept
        // as ids.
        for (const bool follow : {true, false})
            if (const auto id = host::id_of(host::name_of(map), follow)) map_files_.push_back(*id);
        // The name given, and the file that a link there leads to.
        if (const auto name = resolved_name(map)) map_names_.push_back(*name);
        std::error_code error;
        // Fails where no file stands at the name; then only the name as given is kept.
        const fs::path file = fs::canonical(map, error);
        if (!error) map_names_.push_back(host::name_of(file));
    }
    if (through_ != nullptr) return refusal_of(host::Entry(), nullptr);
    errno = 0;
    const std::optional<host::Entry> entry = folder_.entry(name_);
    if (!entry) return error_text("cannot be looked up");
    if (std::optional<std::string> refused = refusal_of(*entry, nullptr)) return refused;
    const fs::path map_folder = host::path_of(target.folder.empty() ? "." : target.folder);
    const auto folder = folder_.id();
    // Resolved as a name in either folder would be.
    const auto map_folder_name = resolved_name(map_folder / "x");
    // The folders match by id or by resolved name. The same made-up last part, "x", is put on both
    // paths, so that comparing the two names compares only their folders.
    const bool beside_the_map =
        (folder && folder == host::id_of(host::name_of(map_folder), true)) ||
        (map_folder_name && resolved_ &&
         same_to_lookup(*map_folder_name,
                        host::name_of(host::path_of(*resolved_).parent_path() / "x")));
    if (is_map_name(name_) && beside_the_map)
        return say(
            "would be taken for the map: beside a map, no {} is named main.map in any letter "
            "case",
            what_);
    return std::nullopt;
}

bool OutputFile::same_file_as(const OutputFile& other) const {
    if (through_ != nullptr || other.through_ != nullptr) {
        // A descriptor may be open on the file that the other names.
        const OutputFile& through = through_ != nullptr ? *this : other;
        const OutputFile& named = through_ != nullptr ? other : *this;
        // With no id for the stream, nothing shows the two to be one file, so they count as
        // different.
        if (!through.through_id_) return false;
        if (named.through_ != nullptr) return through.through_id_ == named.through_id_;
        const auto entry = named.folder_.entry(named.name_);
        return entry && entry->kind != host::Entry::Kind::kNothing &&
               entry->id == *through.through_id_;
    }
    const auto folder = folder_.id();
    if (!folder || folder != other.folder_.id()) return false;
    // Equal names in one folder are one file even before it exists, when there are no ids to
    // compare.
    if (name_ == other.name_) return true;
    // Where names match without regard to case, two names may be one file.
    const auto one = folder_.entry(name_);
    const auto two = other.folder_.entry(other.name_);
    return one && two && one->kind != host::Entry::Kind::kNothing &&
           two->kind != host::Entry::Kind::kNothing && one->id == two->id;
}

std::optional<std::string> OutputFile::write(const Report& report, const WriteTo& write) {
    if (through_ != nullptr) {
        if (std::optional<std::string> refused = refusal_of(host::Entry(), &report)) return refused;
        // Standard output may hold what was written to it before.
        std::fflush(stdout);
        errno = 0;
        const bool written = write(through_);
        if (std::fflush(through_) != 0 || std::ferror(through_) || !written)
            return error_text("cannot be written");
        return std::nullopt;
    }
    // Declared before the first step that can fail, so each return below destroys it and takes the
    // unfinished file away.
    PendingFile pending(folder_);
    const std::optional<host::Entry> replaced = folder_.entry(name_);
    const bool replaces = replaced && replaced->kind == host::Entry::Kind::kRegularFile;
    // A new file asks for 0666, which the umask then cuts; one replacing a file of mode 0640
    // starts with 0640.
    if (std::optional<std::string> error =
            pending.create(replaces ? replaced->mode : 0666, replaces))
        return error;
    errno = 0;
    const bool written = write(pending.file());
    // The flush brings out errors still hidden in the buffer, before anything is renamed.
    if (std::fflush(pending.file()) != 0 || std::ferror(pending.file()) || !written)
        return error_text("cannot be written");
    // A picture that is replaced keeps its mode.
    const std::optional<host::Entry> before = folder_.entry(name_);
    // Looked up afresh, as the file or its mode may have changed while the bytes were being
    // written.
    if (before && before->kind == host::Entry::Kind::kRegularFile)
        folder_.set_mode(pending.file(), before->mode);
    // Has to come before close(), which sets file() to null. The rename keeps the file's identity,
    // so the id also holds under the final name.
    written_ = host::id_of(pending.file());
    if (std::optional<std::string> error = pending.close()) return error;
    // What stands at the name now decides, not what stood there when the
    // run began: the rename replaces that name, and follows no link.
    errno = 0;
    const std::optional<host::Entry> now = folder_.entry(name_);
    if (!now) return error_text("cannot be looked up");
    if (std::optional<std::string> refused = refusal_of(*now, &report)) return refused;
    return pending.move_to(name_);
}

}  // namespace explain
