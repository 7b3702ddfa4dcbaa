// Where the parts of a map lie, from the reads that took them.
#pragma once

#include <cstdint>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"
#include "explain/run/record.h"

namespace explain {

// A line read, as the read took it.
Place line_place(MapPart part, int32_t layer, const Read& read);
// The numbers that the dimension scan stored (`numbers` of them), a place
// for each line that holds one; nothing where the bytes it took are not all
// kept.
std::vector<Place> number_places(const Read& scan, int numbers);
// A layer's flag line: from where the scan met its number to the end of
// `rest`, the rest of the line read after it.
Place flag_place(const Read& scan, const Read& rest);

}  // namespace explain
