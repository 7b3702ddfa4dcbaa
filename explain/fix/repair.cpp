#include "explain/fix/repair.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "explain/driver/explain_map.h"
#include "explain/explain.h"
#include "explain/fix/mend.h"
#include "explain/host/host.h"
#include "explain/output/output_file.h"
#include "explain/reports/formats.h"
#include "explain/reports/json.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "explain/run/paths.h"
#include "platform/platform.h"

namespace explain::fix {

namespace {

constexpr int kPasses = 0;
constexpr int kFails = 1;
constexpr int kTrouble = 2;
constexpr int kPassesAfterAGuess = 3;

// How a guess is told beside its change, or where it was not made.
std::string guess_words(const Change& change, bool made) {
    return made ? " (a guess, " + change.other + ")"
                : "not made, as it is a guess (" + change.other +
                      "), and --guess makes it: " + change.what;
}

// The size of the file at `path`, to hold its bytes in as much memory and
// no more: 0 where the host cannot tell (past 2 GB on Windows, whose
// long is 32 bits).
uintmax_t size_of(const std::string& path) {
    std::FILE* file = host::open_to_read(path);
    if (file == nullptr) return 0;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    return size > 0 ? static_cast<uintmax_t>(size) : 0;
}

// The bytes of the file that the report read, or nothing where that file
// can no longer be read whole, or another stands at its name.
std::optional<std::string> bytes_of(const Report& report, uintmax_t size) {
    const platform::Handle handle = platform::open_exactly(nullptr, report.map_file.c_str());
    if (handle == platform::kInvalidHandle) return std::nullopt;
    platform::FileIdentity identity;
    const bool same = !report.map_identity || (platform::identify(handle, &identity) &&
                                               identity.device == report.map_identity->device &&
                                               identity.file == report.map_identity->file);
    std::string bytes;
    // Grown piece by piece, the bytes would take twice their size while the
    // last doubling copies them.
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    int count = 0;
    while (same && (count = platform::read(handle, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(count));
    platform::close(handle);
    if (!same || count < 0) return std::nullopt;
    return bytes;
}

// The verdict as the text report begins it; where the map fails, the
// report on why.
void write_verdict(std::FILE* out, const Report& report) {
    if (report.passes)
        std::fputs((shown_name(report.path) + ": " + verdict_words(report) + "\n").c_str(), out);
    else
        write_text(out, report);
}

// Where the copy goes through a descriptor or a device, which cannot be
// read back, the same bytes as they pass, in a private file of the
// temporary folder that the tool then reads.
class Echo {
  public:
    // False where no such file can be made.
    bool open() {
        const std::optional<std::string> temporary = host::temporary_folder();
        if (!temporary || !folder_.open(*temporary)) return false;
        pending_.emplace(folder_);
        return !pending_->create(0600, false);
    }
    void put(std::string_view bytes) {
        if (!bytes.empty() &&
            std::fwrite(bytes.data(), 1, bytes.size(), pending_->file()) != bytes.size())
            failed_ = true;
    }
    // Its folder by a path through its handle, its name, and which file it
    // is; nothing where it was not written whole.
    std::optional<std::pair<std::string, std::string>> close(std::optional<host::FileId>& id) {
        id = host::id_of(pending_->file());
        if (pending_->close() || failed_) return std::nullopt;
        return std::pair(folder_.path(), pending_->name());
    }

  private:
    host::Folder folder_;
    std::optional<PendingFile> pending_;
    bool failed_ = false;
};

// The tool's report on the file `name` in `folder` (a path through the
// held folder's handle, never OUT's name, which may lead elsewhere by
// now); nothing where the file read is not the one written.
std::optional<Report> verdict_on(const std::string& out, const std::string& folder,
                                 const std::string& name,
                                 const std::optional<host::FileId>& written) {
    const Explained read = explain_map(out, MapSource{folder.c_str(), name.c_str(), true}, 0);
    const auto& identity = read.report.map_identity;
    if (!read.report.found ||
        (written && (!identity || host::FileId{identity->device, identity->file} != *written)))
        return std::nullopt;
    return read.report;
}

// With --json: the map's report, the changes, whether a copy was
// written, and the copy's report, as one object, for programs (the page);
// each change told as it is found, none held but the guesses, which come
// after the changes.
class JsonVerdict {
  public:
    JsonVerdict(std::FILE* out, const Report& map) : out_(out), map_(map) {}

    void change(const Change& change) {
        if (!begun_) {
            const std::string whole = object(nullptr, nullptr);
            std::fputs(whole.substr(0, whole.find(kChanges)).c_str(), out_);
            std::fputs("[\n", out_);
        } else {
            std::fputs(",\n", out_);
        }
        begun_ = true;
        const std::string item = json::Object(0, true)
                                     .number("line", static_cast<int64_t>(change.line))
                                     .text("what", change.what)
                                     .flag("certain", change.certain)
                                     .str();
        std::fputs((json::indent(2) + item).c_str(), out_);
        if (!change.certain) guess(change, true);
    }

    // `copy`: the copy's report, or null where none was written; the
    // guesses not made, where the map was mended.
    void end(const Report* copy, const std::vector<Change>* withheld) {
        if (withheld != nullptr)
            for (const Change& change : *withheld)
                guess(change, false);
        const std::string whole = object(copy, &guesses_);
        const std::size_t at = whole.find(kChanges);
        if (begun_)
            std::fputs(("\n" + json::indent(1) + "]").c_str(), out_);
        else
            std::fputs((whole.substr(0, at) + "[]").c_str(), out_);
        std::fputs((whole.substr(at + std::strlen(kChanges)) + "\n").c_str(), out_);
    }

  private:
    // Stands for the changes in the object: JSON escapes every control
    // character of a string.
    static constexpr char kChanges[] = "\x01changes\x01";

    // Each guess, made or not, with the other reading.
    void guess(const Change& change, bool made) {
        guesses_.push_back(json::Object(0, true)
                               .number("line", static_cast<int64_t>(change.line))
                               .text("what", change.what)
                               .text("other", change.other)
                               .flag("made", made)
                               .str());
    }

    std::string object(const Report* copy, const std::vector<std::string>* guesses) const {
        return json::Object(0)
            .raw("map", json_object(map_))
            .raw("changes", kChanges)
            .raw("guesses",
                 json::array(guesses != nullptr ? *guesses : std::vector<std::string>{}, 1))
            .flag("written", copy != nullptr)
            .raw("copy", copy != nullptr ? json_object(*copy) : "null")
            .str();
    }

    std::FILE* out_;
    const Report& map_;
    bool begun_ = false;
    std::vector<std::string> guesses_;
};

char memory_note[160];

int status_of(const Report& report, bool strict, bool guessed = false) {
    if (!report.passes || (strict && !report.warnings.empty())) return kFails;
    return guessed ? kPassesAfterAGuess : kPasses;
}

void tell_withheld(std::FILE* said, const std::string& shown_map, const Mended& mended) {
    for (const Change& change : mended.withheld)
        std::fprintf(said, "%s:%llu: %s\n", shown_map.c_str(),
                     static_cast<unsigned long long>(change.line),
                     guess_words(change, false).c_str());
}

}  // namespace

const char* memory_needed() {
    return memory_note;
}

int repair(const Request& request, const Complain& complain) {
    const Resolved resolved = resolve(request.path);
    if (!resolved.target) {
        complain(request.path, resolved.error);
        return kTrouble;
    }
    const Target& target = *resolved.target;
    note_map_in_hand(shown_name(target.shown_as));
    // The copy's folder is held from before the map is read, as a picture's.
    OutputFile copy("repaired copy");
    std::optional<std::string> refusal = copy.open(request.out);
    if (!refusal) refusal = copy.refusal(target);
    // A link at OUT to the map would only be replaced, never followed; but
    // whoever names it means the map, which is never written.
    const std::optional<host::FileId> out_id = host::id_of(request.out, true);
    for (const auto& map : target.map_files)
        if (!refusal && out_id && out_id == host::id_of(host::name_of(map), true))
            refusal = kIsTheMap;
    if (refusal) {
        complain(request.out, *refusal);
        return kTrouble;
    }
    if (request.also != nullptr && !request.also->open(target, copy)) return kTrouble;
    // A copy that goes through a descriptor is kept as it passes, to be
    // checked: where it cannot be, that is told before anything else.
    std::optional<Echo> echo;
    if (copy.written_through() && !echo.emplace().open()) {
        complain(request.out,
                 "cannot be read back: no private file can be made in the temporary folder "
                 "(TMPDIR) to check the copy from");
        return kTrouble;
    }
    // With OUT on standard output, all else goes to standard error.
    std::FILE* said =
        copy.written_through() && host::descriptor_named(request.out) == 1 ? stderr : stdout;
    const MapSource source = {target.in_current_folder ? nullptr : target.folder.c_str(),
                              target.name.c_str(), !target.is_folder};
    Explained map = explain_map(target.shown_as, source,
                                request.also != nullptr ? request.also->most_cells : 0);
    Report& report = map.report;
    if (!report.found) report.map_file = map_file_of(target);
    if (request.path == nullptr) report.path = "./" + report.map_file;
    if (request.also != nullptr && (report.found || target.is_folder)) request.also->write(map);
    if (!report.found) {
        if (!target.is_folder) {
            complain(target.shown_as, "cannot be opened");
            return kTrouble;
        }
        if (request.json)
            JsonVerdict(said, report).end(nullptr, nullptr);
        else
            write_verdict(said, report);
        return kFails;
    }
    // The map is held once, with eight bytes of each line's start and some
    // 40 of its mended form beside it: said where memory runs out.
    const uintmax_t size = size_of(report.map_file);
    if (size != 0) {
        const auto megabytes = [](uintmax_t bytes) {
            return static_cast<unsigned long long>((bytes + 999999) / 1000000);
        };
        std::snprintf(memory_note, sizeof memory_note,
                      "--fix holds the map, %llu MB, and needs some %llu MB in all",
                      megabytes(size), megabytes(size + size / 5));
    }
    const std::optional<std::string> bytes = bytes_of(report, size);
    if (!bytes) {
        complain(report.map_file, "changed or could not be read again while it was repaired");
        return kTrouble;
    }
    const std::string shown_map = shown_name(report.map_file);
    // Each change is told as it is found: a map may have one on every row.
    // The guesses not made come between them in the order of their lines,
    // or, with the diff, after the guesses made and before the diff.
    JsonVerdict json(said, report);
    Mended mended;
    std::size_t withheld_told = 0;
    const auto tell = [said, &shown_map](uint64_t line, const std::string& what) {
        std::fprintf(said, "%s:%llu: %s\n", shown_map.c_str(),
                     static_cast<unsigned long long>(line), what.c_str());
    };
    const auto tell_withheld_before = [&](uint64_t line) {
        for (; withheld_told < mended.withheld.size() && mended.withheld[withheld_told].line < line;
             ++withheld_told)
            tell(mended.withheld[withheld_told].line,
                 guess_words(mended.withheld[withheld_told], false));
    };
    const auto told_as = [](const Change& change) {
        return change.certain ? change.what : change.what + guess_words(change, true);
    };
    if (request.json)
        mended.changes.pass_to([&json](const Change& change) { json.change(change); });
    else if (request.diff)
        // The diff shows every change but the reading of UTF-16 and what a
        // guess is.
        mended.changes.pass_to([&](const Change& change) {
            if (change.kind == Mend::kEncoding)
                tell(change.line, change.what);
            else if (!change.certain)
                tell(change.line, told_as(change));
        });
    else
        mended.changes.pass_to([&](const Change& change) {
            tell_withheld_before(change.line);
            tell(change.line, told_as(change));
        });
    mend(*bytes, report.passes, request.guess, mended);
    if (mended.changes.empty()) {
        if (request.json) {
            json.end(nullptr, &mended.withheld);
        } else {
            tell_withheld(said, shown_map, mended);
            std::fprintf(said, "%s: nothing mechanical to mend, so no copy is written\n",
                         shown_map.c_str());
            write_verdict(said, report);
        }
        return status_of(report, request.strict);
    }
    if (!request.json) tell_withheld_before(UINT64_MAX);
    if (request.diff && !request.json)
        unified_diff(mended, report.map_file, request.out, [said](std::string_view piece) {
            std::fwrite(piece.data(), 1, piece.size(), said);
        });
    const auto write = [&mended, &echo](std::FILE* out) {
        bool written = true;
        put_copy(mended, [out, &echo, &written](std::string_view bytes) {
            // An empty view may hold no pointer, which fwrite may not be given.
            if (bytes.empty()) return;
            written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && written;
            if (echo) echo->put(bytes);
        });
        return written;
    };
    if (const std::optional<std::string> error = copy.write(report, write)) {
        complain(request.out, *error);
        return kTrouble;
    }
    std::optional<Report> repaired;
    if (echo) {
        std::optional<host::FileId> id;
        if (const auto file = echo->close(id))
            repaired = verdict_on(request.out, file->first, file->second, id);
    } else {
        repaired = verdict_on(request.out, copy.folder_path(), copy.name(), copy.written());
    }
    if (!repaired) {
        complain(request.out, "cannot be read back");
        return kTrouble;
    }
    if (request.json)
        json.end(&*repaired, &mended.withheld);
    else
        write_verdict(said, *repaired);
    // A guess not made may leave its reading: the keeping of text after
    // the numbers, the tool's own.
    return status_of(*repaired, request.strict, !all_certain(mended) || !mended.withheld.empty());
}

}  // namespace explain::fix
