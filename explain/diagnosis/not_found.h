// Where the tool finds no map: what in the folder was meant to be it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explain.h"

namespace explain {

// Where a file of this name was plainly meant for the map (main, main.txt,
// MAIN.MAP.txt), but the tool does not read it: why, and how to rename it.
std::optional<std::string> misnamed_words(std::string_view file_name);

// The hints on the folder `folder` (null: the current one) that holds no
// map: no_map_file first, then, where the map was looked up by its name
// (`looked_up`), each entry that was meant to be the map.
std::vector<Hint> not_found_hints(const char* folder, bool looked_up);

}  // namespace explain
