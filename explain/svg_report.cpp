// The picture of the hex terrain map: a hexagon per character, in the rows
// and columns of the file, odd rows set off by half a hexagon. All hexagons
// of one character are one path, so that a map of 254 x 1000 stays a few
// megabytes and a browser draws it at once.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "explain/names.h"
#include "explain/picture_file.h"
#include "explain/reports.h"
#include "explain/text.h"
#include "textin/rows.h"

namespace explain {

namespace {

constexpr int kMargin = 10;
constexpr int kGridTop = 48;  // below two lines of text
constexpr int kHexWidth = 14;
constexpr int kRowStep = 12;
constexpr int kHexHeight = 16;
constexpr int kLegendStep = 20;
constexpr int kLegendWidth = 260;
constexpr int kCharacterWidth = 8;  // of the monospace text, roughly
// A small map is drawn larger, up to this width, so that its hexagons can
// be seen.
constexpr int kSmallGrid = 400;
constexpr int kLargestScale = 4;
// A pointy-top hexagon from its top corner.
constexpr char kHexagon[] = "l7 4v8l-7 4-7-4v-8z";

std::string colour(unsigned char c) {
    switch (c) {
        case ' ':
            return "#efe6c8";
        case 'w':
            return "#3b7dd8";
        case 'f':
            return "#2f7d32";
        case 'o':
            return "#9ccc65";
        case 's':
            return "#5f9ea0";
        case 't':
            return "#b5523b";
        case 'd':
            return "#e0b050";
        case 'r':
            return "#8d6e63";
    }
    // Characters that weigh nothing: pale, each its own hue.
    return say("hsl({},30%,78%)", (c * 47) % 360);
}

// In the grid's own units, from its top left corner.
void hexagon(std::ostream& out, uint32_t row, uint32_t column) {
    const uint64_t x =
        kHexWidth / 2 + uint64_t{kHexWidth} * column + (row % 2 == 1 ? kHexWidth / 2 : 0);
    const uint64_t y = uint64_t{kRowStep} * row;
    out << 'M' << x << ' ' << y << kHexagon;
}

// One path for each character among `cells`, `columns` to a row from row
// `first_row` on.
void hexagons(std::ostream& out, const unsigned char* cells, std::size_t count, uint32_t columns,
              uint32_t first_row, const char* stroke) {
    bool present[256] = {};
    for (std::size_t i = 0; i < count; ++i)
        present[cells[i]] = true;
    for (unsigned c = 0; c < 256; ++c) {
        if (!present[c]) continue;
        out << "<path fill=\"" << colour(static_cast<unsigned char>(c)) << "\" data-character=\""
            << c << '"' << stroke << " d=\"";
        for (std::size_t i = 0; i < count; ++i)
            if (cells[i] == c)
                hexagon(out, first_row + static_cast<uint32_t>(i / columns),
                        static_cast<uint32_t>(i % columns));
        out << "\"/>\n";
    }
}

std::string verdict_line(const Report& report) {
    if (report.passes)
        return say("{}: checksum {}, return code {}", report.path, report.checksum,
                   report.return_code);
    if (report.message.empty())
        return say("{}: fails without a message (the sum is exactly -1)", report.path);
    return say("{}: {}", report.path, report.message);
}

// The hex row to mark: the failing terrain row, or the row of a later
// block's failure where the picture has that row.
std::optional<uint32_t> marked_row(const Report& report) {
    if (!report.failure || !report.failure->has_row) return std::nullopt;
    const Failure& failure = *report.failure;
    // Rows past a full picture are not drawn, nor is a mark there.
    if (failure.section == MapPart::kTerrain)
        return report.rows_left_out == 0 ? std::optional<uint32_t>(failure.row) : std::nullopt;
    if (failure.row < report.cell_rows) return failure.row;
    return std::nullopt;
}

}  // namespace

void write_svg(std::ostream& out, const Report& report) {
    const uint32_t width = report.width > 0 && report.width <= textin::kMaxRowWidth
                               ? static_cast<uint32_t>(report.width)
                               : 0;
    const std::string failing = report.failing_terrain_row.value_or("");
    const uint32_t columns = std::max<uint32_t>(width, static_cast<uint32_t>(failing.size()));
    const std::optional<uint32_t> mark = marked_row(report);
    uint32_t rows = report.cell_rows;
    if (mark) rows = std::max(rows, *mark + 1);

    uint64_t counts[256] = {};
    for (const unsigned char c : report.cells)
        ++counts[c];
    for (const char c : failing)
        ++counts[static_cast<unsigned char>(c)];
    const int entries = static_cast<int>(std::count_if(std::begin(counts), std::end(counts),
                                                       [](uint64_t count) { return count != 0; }));

    const std::string title = verdict_line(report);
    std::string subtitle;
    if (report.failure)
        subtitle = say("line {}: {}", report.failure->line, where_in_map(report, *report.failure));
    else if (report.rows_left_out != 0)
        subtitle = say("the first {} of {} rows: a picture holds at most {} hexagons",
                       report.cell_rows, report.cell_rows + report.rows_left_out, kMostHexagons);
    const uint64_t units_wide = columns == 0 ? 0 : uint64_t{kHexWidth} * columns + kHexWidth / 2;
    const uint64_t units_high = rows == 0 ? 0 : uint64_t{kRowStep} * rows + kHexHeight / 2;
    const uint64_t scale =
        units_wide == 0 ? 1 : std::clamp<uint64_t>(kSmallGrid / units_wide, 1, kLargestScale);
    const uint64_t grid_width = scale * units_wide;
    const uint64_t grid_height = scale * units_high;
    const uint64_t legend_x = kMargin + grid_width + (grid_width == 0 ? 0 : 2 * kMargin);
    const uint64_t text_width =
        2 * kMargin + kCharacterWidth * std::max(title.size(), subtitle.size());
    const uint64_t total_width = std::max(legend_x + kLegendWidth, text_width);
    const uint64_t total_height =
        kGridTop + std::max<uint64_t>(grid_height, uint64_t{kLegendStep} * entries) + kMargin;

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << total_width << "\" height=\""
        << total_height << "\" viewBox=\"0 0 " << total_width << ' ' << total_height << "\">\n"
        << "<title>" << xml_text(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<g font-family=\"monospace\" font-size=\"13\">\n"
        << "<text x=\"" << kMargin << "\" y=\"18\">" << xml_text(title) << "</text>\n";
    if (!subtitle.empty())
        out << "<text x=\"" << kMargin << "\" y=\"36\" fill=\"#c00000\">" << xml_text(subtitle)
            << "</text>\n";
    out << "</g>\n<g id=\"grid\" transform=\"translate(" << kMargin << ' ' << kGridTop << ") scale("
        << scale << ")\">\n<g id=\"hexes\" stroke=\"#606060\" stroke-width=\"0.5\">\n";
    if (width != 0) hexagons(out, report.cells.data(), report.cells.size(), width, 0, "");
    out << "</g>\n";

    if (mark) {
        const int64_t top = int64_t{kRowStep} * *mark;
        out << "<g id=\"failure\">\n"
            << "<rect x=\"-3\" y=\"" << top - 3 << "\" width=\"" << units_wide + 6 << "\" height=\""
            << kHexHeight + 6
            << "\" fill=\"#ff0000\" fill-opacity=\"0.15\" stroke=\"#d00000\" "
               "stroke-width=\"2\"/>\n";
        if (!failing.empty())
            hexagons(out, reinterpret_cast<const unsigned char*>(failing.data()), failing.size(),
                     static_cast<uint32_t>(failing.size()), *mark,
                     " stroke=\"#d00000\" stroke-width=\"1\"");
        out << "</g>\n";
    }
    out << "</g>\n";

    out << "<g id=\"legend\" font-family=\"monospace\" font-size=\"12\">\n";
    int entry = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (counts[c] == 0) continue;
        const uint64_t top = kGridTop + uint64_t{kLegendStep} * entry++;
        out << "<path fill=\"" << colour(static_cast<unsigned char>(c))
            << "\" stroke=\"#606060\" stroke-width=\"0.5\" d=\"M" << legend_x + kHexWidth / 2 << ' '
            << top << kHexagon << "\"/>\n"
            << "<text x=\"" << legend_x + kHexWidth + 8 << "\" y=\"" << top + 12 << "\">"
            << xml_text(say("'{}' weight {}: {}", shown(std::string(1, static_cast<char>(c))),
                            textin::kTerrainWeights.of[c],
                            count_of(counts[c], "hexagon", "hexagons")))
            << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

}  // namespace explain
