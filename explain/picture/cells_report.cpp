// What each hexagon of the picture holds, for a viewer that shows it on
// hover: the picture's rows of terrain, the rows under them, and the words
// and numbers for each byte, so that the viewer restates no rule.
#include <ostream>
#include <string>

#include "explain/picture/picture_grid.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

template <class Items, class Each>
void write_list(std::ostream& out, const Items& items, Each each) {
    out << '[';
    bool first = true;
    for (const auto& item : items) {
        out << (first ? "" : ",");
        first = false;
        each(item);
    }
    out << ']';
}

std::string_view bytes_of(const std::vector<unsigned char>& cells, std::size_t at,
                          std::size_t count) {
    return {reinterpret_cast<const char*>(cells.data()) + at, count};
}

}  // namespace

void write_cells(std::ostream& out, const Report& report) {
    const PictureGrid grid = picture_grid(report);
    out << "{\"path\": " << json_name(report.path) << ",\n \"hexagon\": {\"width\": " << kHexWidth
        << ", \"row_step\": " << kRowStep << ", \"height\": " << kHexHeight
        << ", \"odd_row_shift\": " << kHexWidth / 2 << "},\n \"lines\": ";
    write_list(out, grid.rows, [&](const PictureRow& row) { out << row.line; });
    out << ",\n \"terrain\": ";
    write_list(out, grid.rows,
               [&](const PictureRow& row) { out << '"' << hex_bytes(row.cells) << '"'; });
    out << ",\n \"failing_row\": ";
    if (grid.failing)
        out << *grid.failing;
    else
        out << "null";
    out << ",\n \"under\": ";
    write_list(out, report.under, [&](const UnderRows& under) {
        const bool layer = under.part == MapPart::kHexside;
        out << "\n  {\"part\": " << json_string(block_key(under.part)) << ", \"layer\": ";
        if (layer)
            out << under.layer + 1;
        else
            out << "null";
        std::vector<uint64_t> lines;
        std::vector<std::string_view> rows;
        const std::size_t width = under.width();
        for (std::size_t at = 0; at < under.rows(); ++at) {
            lines.push_back(under.lines[at]);
            rows.push_back(bytes_of(under.cells, at * width, width));
        }
        out << ", \"lines\": ";
        write_list(out, lines, [&](uint64_t line) { out << line; });
        out << ", \"rows\": ";
        write_list(out, rows, [&](std::string_view row) { out << '"' << hex_bytes(row) << '"'; });
        out << '}';
    });
    out << ",\n \"characters\": [";
    for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        out << (c == 0 ? "\n  " : ",\n  ") << "{\"name\": " << json_string(character_label(byte))
            << ", \"terrain\": " << json_string(weight_words(byte))
            << ", \"weight\": " << unsigned{rows::kTerrainWeights.of[byte]}
            << ", \"adds\": " << hexside_value(byte) << '}';
    }
    out << "]}\n";
}

}  // namespace explain
