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

// `path` as the lookup sees it: its folder resolved (links, "." and "..")
// and its own name as given. Nothing where the folder cannot be resolved.
std::optional<std::string> resolved_name(const std::filesystem::path& path);

// Whether two names are one file to the tool's lookup, which matches names
// without regard to ASCII letter case: on a file system that does too, two
// spellings are one file even where they have two file numbers.
bool same_to_lookup(const std::string& one, const std::string& two);

// The map in hand, named as a message names it, for the message that
// memory ran out: kept where that message finds it without memory. Empty
// before the first map.
void note_map_in_hand(const std::string& shown);
const char* map_in_hand();

}  // namespace explain
