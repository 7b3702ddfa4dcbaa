/*
 * Cuts the flat run of kept terrain characters into rows, adds the failing row and those read on
 * past it, and finds the words for what one hexagon holds. The rows are views into the picture's
 * own storage, so the PictureData must outlive the grid. One row index serves both the grid and
 * the rows kept under it.
 */
#include "explain/picture/picture_grid.h"

#include <cstdio>
#include <optional>

#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

PictureGrid picture_grid(const Report& report, const PictureData& picture) {
    PictureGrid grid;
    // A width of zero, below zero or past the limit becomes 0, which keeps the loop below from
    // cutting any row.
    grid.width = report.width > 0 && report.width <= rows::kMaxRowWidth
                     ? static_cast<uint32_t>(report.width)
                     : 0;
    const std::string_view cells(reinterpret_cast<const char*>(picture.cells.data()),
                                 picture.cells.size());
    // An unfinished last row is dropped: 10 cells at width 4 give two rows and leave two cells
    // out.
    if (grid.width != 0)
        for (std::size_t row = 0; (row + 1) * grid.width <= cells.size(); ++row)
            grid.rows.push_back(
                {cells.substr(row * grid.width, grid.width), picture.cell_lines[row]});
    // With rows left out, the failing row would stand right under a row it does not follow, so it
    // is not added.
    if (picture.failing_terrain_row && picture.rows_left_out == 0) {
        grid.failing = grid.rows.size();
        grid.rows.push_back({*picture.failing_terrain_row, report.failure->line});
        for (std::size_t row = 0; row < picture.rows_past_failure.size(); ++row)
            grid.rows.push_back({picture.rows_past_failure[row], picture.lines_past_failure[row]});
    }
    return grid;
}

std::string character_label(unsigned char c) {
    // A hexagon is a byte: of a character of UTF-8, as the report names it
    // ('é' (U+00E9, 2 bytes)), each byte is a hexagon of its own. Read so
    // where the map is UTF-8, as editors write it today.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(c));
    // 0xC0, 0xC1 and all from 0xF5 up begin no character in UTF-8 and go to the plain name below.
    if (c >= 0xC2 && c <= 0xF4)
        return say("the byte {}, which begins a character of {} bytes in UTF-8", hex,
                   c < 0xE0   ? 2
                   : c < 0xF0 ? 3
                              : 4);
    if (c >= 0x80 && c <= 0xBF)
        return say("the byte {}, a later byte of a character of UTF-8", hex);
    return character_name(std::string(1, static_cast<char>(c)));
}

std::string weight_words(unsigned char c) {
    const unsigned weight = rows::kTerrainWeights.of[c];
    if (weight == 0) return "not a terrain letter, adds 0";
    return say("weight {}", weight);
}

int hexside_value(unsigned char c) {
    return static_cast<int32_t>(rows::row_value(&c, 1, rows::RowKind::kHexside));
}

std::string under_words(const PictureData& picture, uint64_t row, uint64_t column) {
    std::string words;
    for (const UnderRows& under : picture.under) {
        // A layer may hold fewer rows than the grid. Both checks come before the index: at width
        // 4, column 5 would read column 1 of the next row.
        if (row >= under.rows()) continue;
        const uint64_t width = under.width();
        if (column >= width) continue;
        const unsigned char c = under.cells[row * width + column];
        if (under.part == MapPart::kElevation)
            words += say("; elevation (line {}): {}", under.lines[row], character_label(c));
        else
            words += say("; {} (line {}): {}, adds {}", layer_name(under.layer), under.lines[row],
                         character_label(c), hexside_value(c));
    }
    return words;
}

}  // namespace explain
