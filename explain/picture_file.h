// Where the picture of a map may go, and writing it there whole or not at
// all.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "explain/explain.h"
#include "explain/paths.h"

namespace explain {

// The most hexagons a picture holds: rows past them are left out, so that
// neither the picture nor the memory it takes grows with the map.
constexpr uint64_t kMostHexagons = 1000000;

// Why `file` may not be the picture of `target`'s map, or nothing: it is
// not a regular file (a FIFO would hold the run, a device act on the
// write), it is the map, or it would be taken for the map.
std::optional<std::string> picture_refusal(const std::string& file, const Target& target);

// Whether two names would be written as one file: "a.svg" and "./a.svg",
// or a link and what it names.
bool same_picture_file(const std::string& one, const std::string& other);

// Writes the picture of `report` to a new file beside `file` and renames it
// into place once it is whole, so that an existing picture is replaced
// only by a complete one; nothing is left behind on a failure or when the
// run is interrupted. Why it failed, or nothing.
// `write` draws it: the SVG, or what each hexagon holds.
std::optional<std::string> write_picture(const std::string& file, const Report& report,
                                         void (*write)(std::ostream&, const Report&));

}  // namespace explain
