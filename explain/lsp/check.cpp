#include "explain/lsp/check.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "explain/host/host.h"

namespace explain::lsp {

namespace {

constexpr char kMapName[] = "MAIN.MAP";

}  // namespace

Checker::~Checker() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// A folder of a fresh random name that only this user may enter, so that
// no one else can put a file in the place of the map.
bool Checker::make_folder() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return false;
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path folder =
            temporary / ("telmcksum-lsp-" + std::to_string(random()) + std::to_string(random()));
        if (!std::filesystem::create_directory(folder, error)) continue;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
        folder_ = folder;
        return true;
    }
    return false;
}

Report check(const std::filesystem::path& file, const std::string& shown_as) {
    const std::string name = host::name_of(file);
    const MapSource source = {nullptr, name.c_str(), true};
    return explain_map(shown_as, source, 0).report;
}

Report Checker::check(std::string_view bytes, const std::string& shown_as) {
    const auto unread = [&] {
        Report report;
        report.path = shown_as;
        report.message = "the buffer could not be written to a temporary file to be checked";
        return report;
    };
    if (folder_.empty() && !make_folder()) return unread();
    const std::filesystem::path file = folder_ / kMapName;
    std::FILE* out = std::fopen(host::name_of(file).c_str(), "wb");
    if (out == nullptr) return unread();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return unread();
    Report report = lsp::check(file, shown_as);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return report;
}

}  // namespace explain::lsp
