#include "explain/fix/repair.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explain/explain.h"
#include "explain/fix/mend.h"
#include "explain/host/host.h"
#include "explain/picture/picture_file.h"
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

// Writes the copy as the picture's writer writes a picture, whose file
// tells a failed write.
class CopyWriter : public Writer {
  public:
    explicit CopyWriter(const Mended& mended) : mended_(mended) {}
    void map(std::FILE* out, const Explained&) override { write_copy(out, mended_); }

  private:
    const Mended& mended_;
};

// The bytes of the file that the report read, or nothing where that file
// can no longer be read whole, or another stands at its name.
std::optional<std::string> bytes_of(const Report& report) {
    const platform::Handle handle = platform::open_exactly(nullptr, report.map_file.c_str());
    if (handle == platform::kInvalidHandle) return std::nullopt;
    platform::FileIdentity identity;
    const bool same = !report.map_identity || (platform::identify(handle, &identity) &&
                                               identity.device == report.map_identity->device &&
                                               identity.file == report.map_identity->file);
    std::string bytes;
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

// The tool's report on the copy as `copy` wrote it: read through the
// folder held, never by OUT's name, which may lead elsewhere by now; where
// the copy went through a descriptor or a device, which cannot be read
// back, the same bytes where they are held (or, where the host cannot read
// bytes as a map, in a private file of the temporary folder).
// Nothing where the file read is not the one written.
std::optional<Report> verdict_on(const PictureFile& copy, const Mended& mended,
                                 const std::string& out) {
    host::Folder scratch;
    std::optional<PendingFile> pending;
    std::string folder = copy.folder_path();
    std::string name = copy.name();
    std::optional<host::FileId> written = copy.written();
    if (copy.written_through()) {
        if (std::optional<Explained> held = explain_bytes(out, copy_of(mended), 0))
            return std::move(held->report);
        const std::optional<std::string> temporary = host::temporary_folder();
        if (!temporary || !scratch.open(*temporary)) return std::nullopt;
        pending.emplace(scratch);
        if (pending->create(0600, false)) return std::nullopt;
        write_copy(pending->file(), mended);
        written = host::id_of(pending->file());
        if (pending->close()) return std::nullopt;
        folder = scratch.path();
        name = pending->name();
    }
    const Explained read = explain_map(out, MapSource{folder.c_str(), name.c_str(), true}, 0);
    const auto& identity = read.report.map_identity;
    if (!read.report.found ||
        (written && (!identity || host::FileId{identity->device, identity->file} != *written)))
        return std::nullopt;
    return read.report;
}

// With --json: the map's report, the changes, whether a copy was
// written, and the copy's report, as one object, for programs (the page).
void write_json(std::FILE* out, const Report& map, const Mended* mended, const Report* copy) {
    std::vector<std::string> changes;
    if (mended != nullptr) {
        const auto add = [&changes](const Change& change) {
            changes.push_back(json::Object(0, true)
                                  .number("line", static_cast<int64_t>(change.line))
                                  .text("what", change.what)
                                  .flag("certain", change.certain)
                                  .str());
        };
        for (const Change& change : mended->changes)
            add(change);
    }
    // Each guess, made or not, with the other reading.
    std::vector<std::string> guesses;
    if (mended != nullptr) {
        const auto add = [&guesses](const Change& change, bool made) {
            guesses.push_back(json::Object(0, true)
                                  .number("line", static_cast<int64_t>(change.line))
                                  .text("what", change.what)
                                  .text("other", change.other)
                                  .flag("made", made)
                                  .str());
        };
        for (const Change& change : mended->changes)
            if (!change.certain) add(change, true);
        for (const Change& change : mended->withheld)
            add(change, false);
    }
    const std::string object = json::Object(0)
                                   .raw("map", json_object(map))
                                   .raw("changes", json::array(changes, 1))
                                   .raw("guesses", json::array(guesses, 1))
                                   .flag("written", copy != nullptr)
                                   .raw("copy", copy != nullptr ? json_object(*copy) : "null")
                                   .str();
    std::fputs((object + "\n").c_str(), out);
}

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

int repair(const Request& request, const Complain& complain) {
    const Resolved resolved = resolve(request.path);
    if (!resolved.target) {
        complain(request.path, resolved.error);
        return kTrouble;
    }
    const Target& target = *resolved.target;
    note_map_in_hand(shown_name(target.shown_as));
    // The copy's folder is held from before the map is read, as a picture's.
    PictureFile copy("repaired copy");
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
    // With OUT on standard output, all else goes to standard error.
    std::FILE* said =
        copy.written_through() && host::descriptor_named(request.out) == 1 ? stderr : stdout;
    const MapSource source = {target.in_current_folder ? nullptr : target.folder.c_str(),
                              target.name.c_str(), !target.is_folder};
    Explained map = explain_map(target.shown_as, source, 0);
    Report& report = map.report;
    if (!report.found) report.map_file = map_file_of(target);
    if (request.path == nullptr) report.path = "./" + report.map_file;
    if (!report.found) {
        if (!target.is_folder) {
            complain(target.shown_as, "cannot be opened");
            return kTrouble;
        }
        if (request.json)
            write_json(said, report, nullptr, nullptr);
        else
            write_verdict(said, report);
        return kFails;
    }
    const std::optional<std::string> bytes = bytes_of(report);
    if (!bytes) {
        complain(report.map_file, "changed or could not be read again while it was repaired");
        return kTrouble;
    }
    Mended mended;
    mend(*bytes, report.passes, request.guess, mended);
    const std::string shown_map = shown_name(report.map_file);
    if (mended.changes.empty()) {
        if (request.json) {
            write_json(said, report, &mended, nullptr);
        } else {
            tell_withheld(said, shown_map, mended);
            std::fprintf(said, "%s: nothing mechanical to mend, so no copy is written\n",
                         shown_map.c_str());
            write_verdict(said, report);
        }
        return status_of(report, request.strict);
    }
    if (request.json) {
        // Told once the copy's verdict is known.
    } else if (request.diff) {
        if (mended.encoding)
            std::fprintf(said, "%s:%llu: %s\n", shown_map.c_str(),
                         static_cast<unsigned long long>(mended.encoding->line),
                         mended.encoding->what.c_str());
        for (const Change& change : mended.changes)
            if (!change.certain)
                std::fprintf(said, "%s:%llu: %s\n", shown_map.c_str(),
                             static_cast<unsigned long long>(change.line),
                             (change.what + guess_words(change, true)).c_str());
        tell_withheld(said, shown_map, mended);
        std::fputs(unified_diff(mended, report.map_file, request.out).c_str(), said);
    } else {
        // The changes and the guesses not made, in the order of their lines.
        std::vector<std::pair<uint64_t, std::string>> told;
        for (const Change& change : mended.changes)
            told.emplace_back(change.line, change.certain
                                               ? change.what
                                               : change.what + guess_words(change, true));
        for (const Change& change : mended.withheld)
            told.emplace_back(change.line, guess_words(change, false));
        std::stable_sort(told.begin(), told.end(),
                         [](const auto& one, const auto& two) { return one.first < two.first; });
        for (const auto& [line, what] : told)
            std::fprintf(said, "%s:%llu: %s\n", shown_map.c_str(),
                         static_cast<unsigned long long>(line), what.c_str());
    }
    CopyWriter writer(mended);
    if (const std::optional<std::string> error = copy.write(map, writer)) {
        complain(request.out, *error);
        return kTrouble;
    }
    const std::optional<Report> repaired = verdict_on(copy, mended, request.out);
    if (!repaired) {
        complain(request.out, "cannot be read back");
        return kTrouble;
    }
    if (request.json)
        write_json(said, report, &mended, &*repaired);
    else
        write_verdict(said, *repaired);
    // A guess not made may leave its reading: the keeping of text after
    // the numbers, the tool's own.
    return status_of(*repaired, request.strict, !all_certain(mended) || !mended.withheld.empty());
}

}  // namespace explain::fix
