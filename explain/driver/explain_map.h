// A map explained: read through the tool's own checksum, its first failure
// diagnosed, then read on past it, and its picture kept where one is asked
// for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "explain/explain.h"

namespace explain {

// Reads the map once through the tool's own checksum. `most_cells` is how
// many terrain characters to keep for a picture, in whole rows: with 0 no
// picture is kept, and no code of the picture runs.
Explained explain_map(const std::string& path, const MapSource& source, uint64_t most_cells);
// The same of a map held in memory, read where it lies through the same
// reader, named `path` in the report.
Explained explain_bytes(const std::string& path, std::string_view bytes, uint64_t most_cells);

}  // namespace explain
