// How the parts of a map are named: keys for programs, words for people.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"

namespace explain {

// The JSON key of the part where a map fails: "terrain", "flag".
const char* failure_key(MapPart part);
// The JSON key of a block: "dimensions", "terrain", "elevation", "layer".
const char* block_key(MapPart part);
// The block in a table of blocks: "hex terrain map", "layer 4".
std::string block_title(MapPart part, int32_t layer);

// A part in a sentence: "the hex terrain map", "layer 4", "the flag line of
// layer 4".
std::string section_name(MapPart part, int32_t layer);
std::string layer_name(int32_t layer);

// "row 2 of 3 of the hex terrain map", "the flag line of layer 4".
std::string where_in_map(const Report& report, const Failure& failure);
// A row's lengths as every face tells them: "4 expected (W = 3 and the
// line end), 5 found"; nothing for a failure that measured no row.
std::optional<std::string> lengths_words(const Report& report, const Failure& failure);

// The sentences about a map that a person reads, written once for the text
// report, the picture and the JSON (which the page shows).
// The verdict: "passes, checksum 364, return code 108", "Elevation map
// error!, return code 255".
std::string verdict_words(const Report& report);
// A block's lines, "lines 4-5", "line 8" (a layer from its flag line on),
// and what it is, "hex terrain map, 2 rows", "layer 2: absent".
std::string block_lines(const BlockSum& block);
std::string block_words(const Report& report, const BlockSum& block);

// "the 32-bit sum wraps around", where it does in `block`.
std::optional<std::string> wraps_words(const BlockSum& block);
// Above the failures after the first: how they were found, how many there
// are and how many are told at most.
std::string more_failures_words(const Report& report);
// What the reading on found of a failure after the first, its number and
// place, in the same words.
std::string further_failure_words(const Report& report, const FurtherFailure& further);

}  // namespace explain
