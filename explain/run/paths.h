// What a PATH on the command line names: a map file of any name, or a
// folder whose map is found as the tool finds MAIN.MAP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace explain {

struct Target {
    std::string shown_as;  // the PATH as given, "./MAIN.MAP" (the map read) for none
    bool is_folder = false;
    bool in_current_folder = false;
    std::string folder;
    std::string name;
    // The files the map may be read from, so that none is written to.
    std::vector<std::filesystem::path> map_files;
};

struct Resolved {
    std::optional<Target> target;
    std::string error;  // why PATH cannot be read, when there is no target
};

// PATH, or the current folder when `path` is null.
Resolved resolve(const char* path);

// The name of a map that could not be opened: the file named, for a file
// PATH; the folder's MAIN.MAP, as the tool's message names it, for a
// folder. (Where the map is found, the platform tells its name.)
std::string map_file_of(const Target& target);

// Whether `name` is main.map in some ASCII letter case, as the tool's
// lookup matches it.
bool is_map_name(const std::string& name);

}  // namespace explain
