// A letter typed in insert mode, which the hints and the mends both weigh.
#pragma once

#include <cstddef>
#include <string_view>

#include "checksum/TelmCkSum.h"

namespace explain {

// One blank too many after a row of W characters is as well a character
// typed too many before a blank hexagon, which shifts the hexagons after
// it: that reading adds another checksum, unless every hexagon it shifts
// is a blank or the block adds nothing (the elevation map).
inline bool blank_may_be_insert_slip(std::string_view row, std::size_t width, MapPart part) {
    return row.size() == width + 1 && row[width] == ' ' && part != MapPart::kElevation &&
           row.substr(0, width).find_first_not_of(' ') != std::string_view::npos;
}

// The other reading of such a blank, as every face tells it.
constexpr char kInsertSlip[] =
    "or a character too many stands elsewhere in the row; the picture shows the row against "
    "its neighbours";

}  // namespace explain
