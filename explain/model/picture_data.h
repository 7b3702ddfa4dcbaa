// What the picture of a map needs, kept by an observer of its own beside
// the one that explains the map, and only where a picture is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checksum/TelmCkSum.h"

namespace explain {

// The most hexagons a picture holds: rows past them are left out, so that
// neither the picture nor the memory it takes grows with the map.
constexpr uint64_t kMostHexagons = 1000000;

// The line of each row of a picture's block: one line a row from the
// first, or, once a row is a piece of a longer line, each row's own; so
// that a narrow map of a million rows costs no more than its bytes.
class RowLines {
  public:
    void add(uint64_t line) {
        if (count_ == 0) first_ = line;
        if (lines_.empty() && line != first_ + count_)
            for (uint64_t row = 0; row < count_; ++row)
                lines_.push_back(first_ + row);
        if (!lines_.empty()) lines_.push_back(line);
        ++count_;
    }
    uint64_t operator[](uint64_t row) const { return lines_.empty() ? first_ + row : lines_[row]; }
    uint64_t size() const { return count_; }

  private:
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    std::vector<uint64_t> lines_;
};

// The rows of a block that lies under the hex terrain map's hexagons, the
// elevation map or a present layer: those that passed, no more of them
// than the picture keeps terrain rows, one byte a hexagon.
struct UnderRows {
    MapPart part = MapPart::kElevation;
    int32_t layer = 0;  // from 0, for a layer
    RowLines lines;
    std::vector<unsigned char> cells;

    uint64_t rows() const { return lines.size(); }
    uint64_t width() const { return rows() == 0 ? 0 : cells.size() / rows(); }
};

struct PictureData {
    // One byte per hex of the terrain rows that passed, and the characters
    // of a failing terrain row.
    std::vector<unsigned char> cells;
    uint32_t cell_rows = 0;
    RowLines cell_lines;
    // Terrain rows that passed but are not kept: the picture is full.
    uint64_t rows_left_out = 0;
    std::optional<std::string> failing_terrain_row;
    // The terrain rows that the file holds after a failing one, as read on
    // past the failure (each line up to its line end or a NUL), while the
    // picture has room.
    std::vector<std::string> rows_past_failure;
    RowLines lines_past_failure;
    // What lies under each kept terrain row: the elevation map, then each
    // present layer, in the order read.
    std::vector<UnderRows> under;
};

}  // namespace explain
