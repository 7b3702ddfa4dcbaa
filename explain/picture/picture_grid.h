// The hexagons of a map's picture, shared by the SVG and by the list of
// what each hexagon holds: which rows they are, where they lie, and the
// words for what each holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explain.h"

namespace explain {

// A pointy-top hexagon, in the picture's units before scaling: odd rows
// are set off by half a hexagon.
constexpr int kHexWidth = 14;
constexpr int kRowStep = 12;
constexpr int kHexHeight = 16;

// One row of the picture: its characters, and how it was read.
struct PictureRow {
    std::string_view cells;
    uint64_t line = 0;  // of the file
};

struct PictureGrid {
    // The terrain rows that passed and are kept, then a failing terrain
    // row and the rows read on past it.
    std::vector<PictureRow> rows;
    // The index of the failing terrain row, which the rows read on past
    // the failure follow.
    std::optional<std::size_t> failing;
    // The hexagons of a row that passed: W, or 0 where no row can be drawn.
    uint32_t width = 0;
};

PictureGrid picture_grid(const Report& report, const PictureData& picture);

// "'w'", "a blank".
std::string character_label(unsigned char c);
// "weight 2", "not a terrain letter, adds 0".
std::string weight_words(unsigned char c);
// What a hexside character adds: its code minus 32, taken as signed.
int hexside_value(unsigned char c);

// What lies under the hexagon of a kept row: the elevation character and
// each present layer's, "; elevation (line 6): '1'; layer 1 (line 9): '1',
// adds 17"; empty where nothing was kept under it.
std::string under_words(const PictureData& picture, uint64_t row, uint64_t column);

}  // namespace explain
