#include "explain/lsp/check.h"

#include <cstdio>
#include <system_error>

#include "explain/driver/explain_map.h"
#include "explain/host/host.h"

namespace explain::lsp {

namespace {

constexpr char kMapName[] = "MAIN.MAP";

}  // namespace

Checker::~Checker() {
    if (folder_.empty()) return;
    held_.remove(kMapName);
    // Only the folder made here, empty, should another stand at its name;
    // let go of first, as Windows removes no folder that is held.
    const bool made_here = host::id_of(host::name_of(folder_), false) == held_.id();
    held_.close();
    std::error_code ignored;
    if (made_here) std::filesystem::remove(folder_, ignored);
}

// A folder of a fresh random name that only this user may enter, so that
// no one else can put a file or a link in the place of the map.
bool Checker::make_folder() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return false;
    const std::optional<std::string> folder =
        host::make_private_folder(host::name_of(temporary), "telmcksum-lsp-");
    if (!folder) return false;
    if (!held_.open(*folder)) {
        std::filesystem::remove(host::path_of(*folder), error);
        return false;
    }
    folder_ = host::path_of(*folder);
    return true;
}

Report check(const std::filesystem::path& file, const std::string& shown_as) {
    const std::string name = host::name_of(file);
    const MapSource source = {nullptr, name.c_str(), true};
    return explain_map(shown_as, source, 0).report;
}

Report Checker::check(std::string_view bytes, const std::string& shown_as) {
    // Read where they are, where the host can: nothing is written anywhere.
    if (std::optional<Explained> explained = explain_bytes(shown_as, bytes, 0))
        return std::move(explained->report);
    const auto unread = [&] {
        Report report;
        report.path = shown_as;
        report.message = "the buffer could not be written to a temporary file to be checked";
        return report;
    };
    if (folder_.empty() && !make_folder()) return unread();
    held_.remove(kMapName);
    std::FILE* out = held_.create(kMapName);
    if (out == nullptr) return unread();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return unread();
    // The folder at its name is still the one written in.
    const std::filesystem::path file = folder_ / kMapName;
    if (host::id_of(host::name_of(folder_), false) != held_.id()) return unread();
    Report report = lsp::check(file, shown_as);
    held_.remove(kMapName);
    return report;
}

}  // namespace explain::lsp
