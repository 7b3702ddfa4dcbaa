#include "explain/run/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "explain/host/host.h"

namespace explain {

namespace fs = std::filesystem;

namespace {

constexpr char kMapName[] = "main.map";
constexpr char kUpperMapName[] = "MAIN.MAP";

}  // namespace

namespace {

char lower_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool same_to_lookup(const std::string& one, const std::string& two) {
    if (one.size() != two.size()) return false;
    for (std::size_t i = 0; i < one.size(); ++i)
        if (lower_case(one[i]) != lower_case(two[i])) return false;
    return true;
}

bool is_map_name(const std::string& name) {
    return same_to_lookup(name, kMapName);
}

std::optional<std::string> resolved_name(const fs::path& path) {
    std::error_code error;
    const fs::path folder = fs::canonical(path.has_parent_path() ? path.parent_path() : ".", error);
    if (error || path.filename().empty()) return std::nullopt;
    return host::name_of(folder / path.filename());
}

namespace {

// The regular files of `folder` that the lookup may take for main.map. The
// two names it tries directly count even where the folder cannot be listed.
std::vector<fs::path> map_files_in(const fs::path& folder) {
    std::vector<std::string> names = {kMapName, kUpperMapName};
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        try {
            std::string name = host::name_of(entry->path().filename());
            if (is_map_name(name)) names.push_back(std::move(name));
        } catch (const std::exception&) {
            // A name that does not convert is no letter case of main.map.
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<fs::path> files;
    for (const std::string& name : names)
        if (fs::is_regular_file(folder / name, error)) files.push_back(folder / name);
    return files;
}

}  // namespace

Resolved resolve(const char* path) {
    Target target;
    if (path == nullptr) {
        target.is_folder = target.in_current_folder = true;
        target.name = kMapName;
        target.map_files = map_files_in(".");
        // "." would name no file; the map read names itself once found.
        target.shown_as = "./" + map_file_of(target);
        return {target, ""};
    }
    target.shown_as = path;
    std::error_code error;
    const fs::file_status status = fs::status(host::path_of(path), error);
    if (status.type() == fs::file_type::not_found) return {std::nullopt, std::strerror(ENOENT)};
    if (error) return {std::nullopt, error.message()};
    if (fs::is_directory(status)) {
        target.is_folder = true;
        target.folder = path;
        target.name = kMapName;
        target.map_files = map_files_in(host::path_of(path));
        return {target, ""};
    }
    if (!fs::is_regular_file(status)) return {std::nullopt, "neither a map file nor a folder"};
    // The lookup would go on to another letter case of a name it cannot
    // open; the map asked for is this file.
    errno = 0;
    std::FILE* opened = host::open_to_read(path);
    if (opened == nullptr)
        return {std::nullopt, errno != 0 ? std::strerror(errno) : "cannot be opened"};
    std::fclose(opened);
    const fs::path file = host::path_of(path);
    target.folder = host::name_of(file.parent_path());
    target.in_current_folder = target.folder.empty();
    target.name = host::name_of(file.filename());
    target.map_files = {file};
    return {target, ""};
}

std::string map_file_of(const Target& target) {
    if (!target.is_folder) return target.shown_as;
    if (target.in_current_folder) return kUpperMapName;
    return host::name_of(host::path_of(target.folder) / kUpperMapName);
}

namespace {

char in_hand[4096];

}  // namespace

void note_map_in_hand(const std::string& shown) {
    const std::size_t length = std::min(shown.size(), sizeof in_hand - 1);
    std::memcpy(in_hand, shown.data(), length);
    in_hand[length] = '\0';
}

const char* map_in_hand() {
    return in_hand;
}

}  // namespace explain
