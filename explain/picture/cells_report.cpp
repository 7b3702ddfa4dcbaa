// What each hexagon of the picture holds, for a viewer that shows it on
// hover: the picture's rows of terrain, the rows under them, and the words
// and numbers for each byte, so that the viewer restates no rule.
#include <string>

#include "explain/picture/picture_grid.h"
#include "explain/reports/json.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

using json::list;
using json::Object;

std::string number(uint64_t value) {
    return std::to_string(value);
}

// Hex digits can carry any byte value, while a JSON string has to be valid Unicode text.
std::string hex_string(std::string_view bytes) {
    return json_string(hex_bytes(bytes));
}

// Describes one block of rows lying under the terrain. Its cells are stored end to end, so row
// `at` starts at byte at * width: with a width of 5, row 2 is bytes 10 to 14. The views point into
// under.cells and copy nothing, so they are used up before the return.
std::string under_object(const UnderRows& under) {
    // Only hexside blocks carry a layer number, counted from 1; other parts pass no value.
    const bool layer = under.part == MapPart::kHexside;
    std::vector<uint64_t> lines;
    std::vector<std::string_view> rows;
    const std::size_t width = under.width();
    for (std::size_t at = 0; at < under.rows(); ++at) {
        lines.push_back(under.lines[at]);
        rows.emplace_back(reinterpret_cast<const char*>(under.cells.data()) + at * width, width);
    }
    return Object(0, true)
        .text("part", block_key(under.part))
        .number("layer", layer ? std::optional<int64_t>(under.layer + 1) : std::nullopt)
        .raw("lines", list(lines, number))
        .raw("rows", list(rows, hex_string))
        .str();
}

// Takes an unsigned because the codes are listed as such; they stay within 0 to 255, so the cast
// loses nothing.
std::string character_object(unsigned c) {
    const auto byte = static_cast<unsigned char>(c);
    return Object(0, true)
        .text("name", character_label(byte))
        .text("terrain", weight_words(byte))
        .number("weight", int64_t{rows::kTerrainWeights.of[byte]})
        .number("adds", hexside_value(byte))
        .str();
}

}  // namespace

void write_cells(std::ostream& out, const Report& report, const PictureData& picture) {
    const PictureGrid grid = picture_grid(report, picture);
    // Holds each byte value in order, whether the map uses it or not. The counter is wider than a
    // byte, as an unsigned char would never reach 256 and the loop would not end.
    std::vector<unsigned> codes;
    for (unsigned c = 0; c < 256; ++c)
        codes.push_back(c);
    const auto row_line = [](const PictureRow& row) { return number(row.line); };
    const auto row_cells = [](const PictureRow& row) { return hex_string(row.cells); };
    // "lines" and "terrain" are both made from grid.rows, so the same index in each means the same
    // row.
    Object(Object::Layout::kTight)
        .raw("path", json_name(report.path))
        .raw("hexagon", Object(0, true)
                            .number("width", kHexWidth)
                            .number("row_step", kRowStep)
                            .number("height", kHexHeight)
                            .number("odd_row_shift", kHexWidth / 2)
                            .str())
        .raw("lines", list(grid.rows, row_line))
        .raw("terrain", list(grid.rows, row_cells))
        .number("failing_row", grid.failing ? std::optional<int64_t>(*grid.failing) : std::nullopt)
        .raw("under", list(picture.under, under_object, "\n  "))
        .raw("characters", list(codes, character_object, "\n  "))
        .write(out);
    out << "\n";
}

}  // namespace explain
