// The forms of a report: text for people, JSON for programs, a picture of
// the hex terrain map, and what each of its hexagons holds.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "explain/explain.h"

namespace explain {

void write_text(std::FILE* out, const Report& report);

// One element of the JSON array, indented for its place in it.
std::string json_object(const Report& report);

// For editors: PATH:LINE:COLUMN: error: MESSAGE: HINT, where PATH is the
// report's map_file, the file that holds the map.
void write_gnu(std::FILE* out, const Report& report);

void write_svg(std::ostream& out, const Report& report, const PictureData& picture);

// What each hexagon of the picture holds, as one JSON object.
void write_cells(std::ostream& out, const Report& report, const PictureData& picture);

}  // namespace explain
