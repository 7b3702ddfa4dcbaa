// The picture of the hex terrain map: a hexagon per character, in the rows
// and columns of the file, odd rows set off by half a hexagon, with line and
// column numbers on its edges as an editor counts them. Where the map fails,
// the failure is told in words above the grid, never over it, the failing
// row is outlined, and the rows the file holds past it are drawn too. A
// large map draws all hexagons of one character as one path, so that a map
// of 254 x 1000 stays a few megabytes and a browser draws it at once; a
// small one gives each hexagon its own path and title.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explain/model/picture_data.h"
#include "explain/picture/caption.h"
#include "explain/picture/picture_grid.h"
#include "explain/picture/svg_legend.h"
#include "explain/picture/svg_parts.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

using svg::hexagon;
using svg::kCharacterWidth;
using svg::kHexagon;
using svg::kMargin;
using svg::kOutline;
using svg::kStroke;
using svg::kTextLine;
using svg::Legend;
using svg::paint;
using svg::write_label;

// Room for the line numbers on the left and the column numbers on top.
constexpr int kNumbersLeft = 56;
constexpr int kNumbersTop = 18;
// A small map is drawn larger, up to this width, so that its hexagons can
// be seen.
constexpr int kSmallGrid = 400;
constexpr int kLargestScale = 4;

// The middle of a hexagon across the grid, before scaling.
uint64_t hexagon_middle(uint64_t row, uint64_t column) {
    return kHexWidth / 2 + uint64_t{kHexWidth} * column + (row % 2 == 1 ? kHexWidth / 2 : 0);
}

class Picture {
  public:
    Picture(const Report& report, const PictureData& picture)
        : report_(report),
          picture_(picture),
          grid_(picture_grid(report, picture)),
          rows_(grid_.rows),
          failing_(grid_.failing),
          further_(report, rows_, failing_) {
        const PictureGrid& grid = grid_;
        const uint32_t width = grid.width;
        const Failure* failure = report.failure ? &*report.failure : nullptr;
        if (failure && failure->has_row && failure->section != MapPart::kTerrain && failure->text)
            strip_ = *failure->text;
        if (!strip_.empty() && strip_.back() == '\n') strip_.pop_back();
        columns_ = std::max<std::size_t>(width, strip_.size());
        for (const PictureRow& row : rows_) {
            columns_ = std::max(columns_, row.cells.size());
            hexagons_ += row.cells.size();
            for (const char c : row.cells)
                ++counts_[static_cast<unsigned char>(c)];
        }
        titled_ = hexagons_ + strip_.size() <= kMostTitledHexagons;
        const uint64_t units_wide =
            columns_ == 0 ? 0 : uint64_t{kHexWidth} * columns_ + kHexWidth / 2;
        scale_ =
            units_wide == 0 ? 1 : std::clamp<uint64_t>(kSmallGrid / units_wide, 1, kLargestScale);
        grid_left_ = kMargin + kNumbersLeft;
        grid_width_ = scale_ * units_wide;
        // The words keep within the drawing, so that they never widen the
        // picture nor run past its edge.
        const std::size_t wrap_at = (drawing_right() - kMargin) / kCharacterWidth;
        caption_ = caption(report, picture, wrap_at);
        grid_top_ = kMargin + kTextLine * caption_.lines.size() + kNumbersTop;
        grid_height_ =
            rows_.empty() ? 0 : scale_ * (uint64_t{kRowStep} * rows_.size() + kHexHeight / 2);
    }

    void write(std::ostream& out) const {
        // The legend beside the drawing; or, where the page finds no room
        // for it there, below it, at the place and in the picture's size
        // that it is given.
        const uint64_t legend_x = drawing_right() + kMargin;
        std::size_t longest = 0;
        for (const std::string& line : caption_.lines)
            longest = std::max(longest, characters_drawn(line));
        longest = std::max(longest, characters_drawn(strip_caption()));
        const uint64_t drawing_width =
            std::max(drawing_right(), uint64_t{kMargin + kCharacterWidth * longest});
        const uint64_t strips = strip_height() + further_.strips_height(scale_);
        const uint64_t drawing_bottom =
            grid_top_ + grid_height_ + (strips ? kTextLine + strips : 0);
        const Legend legend(counts_);
        const uint64_t legend_height = legend.height();
        const uint64_t legend_width = legend.width();
        const uint64_t width = std::max(legend_x + legend_width, drawing_width) + kMargin;
        const uint64_t height = std::max(drawing_bottom, grid_top_ + legend_height) + 2 * kMargin;
        const uint64_t below_top = drawing_bottom + kTextLine;
        const Legend::Place legend_place{legend_x, grid_top_, below_top,
                                         std::max(kMargin + legend_width, drawing_width) + kMargin,
                                         below_top + legend_height + 2 * kMargin};

        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
            << height << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
            << "<title>" << xml_text(report_.path + ": " + verdict_words(report_)) << "</title>\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        write_caption(out);
        write_numbers(out);
        out << "<g id=\"grid\" transform=\"translate(" << grid_left_ << ' ' << grid_top_
            << ") scale(" << scale_ << ")\">\n<g id=\"hexes\" stroke=\"" << kStroke
            << "\" stroke-width=\"0.5\">\n";
        write_hexagons(out);
        out << "</g>\n";
        write_letters(out);
        write_failing_row(out);
        out << "</g>\n";
        if (has_reason_beside_row())
            write_reason(out, grid_left_ + grid_width_ + kMargin,
                         grid_top_ + scale_ * (kRowStep * *failing_ + kHexHeight / 2));
        further_.write_in_grid(out, frame(), grid_width_, titled_);
        write_strip(out, strip_top());
        further_.write_strips(out, frame(), strip_top() + strip_height());
        legend.write(out, legend_place);
        out << "</svg>\n";
    }

  private:
    // Past so many hexagons, a hexagon has no title of its own.
    static constexpr uint64_t kMostTitledHexagons = 20000;

    std::string hexagon_title(uint64_t row, uint64_t column, unsigned char c) const {
        return say("line {}, column {}: {}, {}", rows_[row].line, column + 1, character_label(c),
                   weight_words(c)) +
               under_words(picture_, row, column);
    }

    void write_caption(std::ostream& out) const {
        // Its bottom, where a viewer that tells the caption itself cuts it
        // off.
        out << "<g id=\"caption\" font-family=\"monospace\" font-size=\"13\" data-bottom=\""
            << kMargin + kTextLine * caption_.lines.size() << "\">\n";
        for (std::size_t i = 0; i < caption_.lines.size(); ++i)
            out << "<text x=\"" << kMargin << "\" y=\"" << kMargin + kTextLine * (i + 1) - 5 << "\""
                << (i < caption_.verdict_lines ? "" : " fill=\"#a00000\"") << ">"
                << xml_text(caption_.lines[i]) << "</text>\n";
        out << "</g>\n";
    }

    // Every n-th line and column is numbered, so that numbers never touch.
    static uint64_t numbering_step(uint64_t pixels_apart, uint64_t pixels_needed) {
        for (const uint64_t step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 10000, 100000})
            if (step * pixels_apart >= pixels_needed) return step;
        return 1000000;
    }

    // The first, and every step-th, where the first stands clear of the
    // next.
    static bool numbered(uint64_t index, uint64_t step) {
        return (index + 1) % step == 0 || (index == 0 && step != 2);
    }

    void write_numbers(std::ostream& out) const {
        if (rows_.empty()) return;
        out << "<g id=\"numbers\" font-family=\"monospace\" font-size=\"10\" fill=\"#404040\">\n"
            << "<text x=\"" << kMargin << "\" y=\"" << grid_top_ - 6 << "\">line</text>\n";
        const uint64_t column_step = numbering_step(kHexWidth * scale_, 3 * 7 + 4);
        for (uint64_t column = 0; column < columns_; ++column) {
            if (!numbered(column, column_step)) continue;
            out << "<text x=\"" << grid_left_ + scale_ * (kHexWidth / 2 + kHexWidth * column)
                << "\" y=\"" << grid_top_ - 6 << "\" text-anchor=\"middle\">" << column + 1
                << "</text>\n";
        }
        const uint64_t row_step = numbering_step(kRowStep * scale_, 12);
        for (uint64_t row = 0; row < rows_.size(); ++row) {
            if (!numbered(row, row_step)) continue;
            out << "<text x=\"" << grid_left_ - 6 << "\" y=\""
                << grid_top_ + scale_ * (kRowStep * row + kHexHeight / 2) + 4
                << "\" text-anchor=\"end\">" << rows_[row].line << "</text>\n";
        }
        out << "</g>\n";
    }

    void write_hexagons(std::ostream& out) const {
        if (titled_) {
            for (uint64_t row = 0; row < rows_.size(); ++row)
                for (uint64_t column = 0; column < rows_[row].cells.size(); ++column) {
                    const auto c = static_cast<unsigned char>(rows_[row].cells[column]);
                    out << "<path fill=\"" << paint(c).fill << "\" data-character=\"" << unsigned{c}
                        << "\" d=\"";
                    hexagon(out, row, column);
                    out << "\"><title>" << xml_text(hexagon_title(row, column, c))
                        << "</title></path>\n";
                }
            return;
        }
        for (unsigned c = 0; c < 256; ++c) {
            if (counts_[c] == 0) continue;
            out << "<path fill=\"" << paint(static_cast<unsigned char>(c)).fill
                << "\" data-character=\"" << c << "\" d=\"";
            for (uint64_t row = 0; row < rows_.size(); ++row)
                for (uint64_t column = 0; column < rows_[row].cells.size(); ++column)
                    if (static_cast<unsigned char>(rows_[row].cells[column]) == c)
                        hexagon(out, row, column);
            out << "\"/>\n";
        }
    }

    // Each hexagon's letter, in the ink of its fill, where each hexagon has
    // its own path: the page shows them from a zoom where they can be read.
    void write_letters(std::ostream& out) const {
        if (!titled_) return;
        out << "<g id=\"letters\" font-family=\"monospace\" font-size=\"9\" "
               "text-anchor=\"middle\" pointer-events=\"none\">\n";
        for (uint64_t row = 0; row < rows_.size(); ++row)
            for (uint64_t column = 0; column < rows_[row].cells.size(); ++column) {
                const auto c = static_cast<unsigned char>(rows_[row].cells[column]);
                write_label(out, hexagon_middle(row, column), kRowStep * row, c, paint(c).ink);
            }
        out << "</g>\n";
    }

    // The failing row outlined, its colours untouched; the rows past it in
    // one dashed frame.
    void write_failing_row(std::ostream& out) const {
        if (!failing_) return;
        const uint64_t row = *failing_;
        const PictureRow* failing = &rows_[row];
        const uint64_t wide =
            uint64_t{kHexWidth} * std::max<std::size_t>(failing->cells.size(), 1) + kHexWidth / 2;
        out << "<g id=\"failure\" fill=\"none\" stroke=\"" << kOutline << "\">\n";
        // Small hexagons are outlined as a band, large ones each.
        if (titled_) {
            out << "<path stroke-width=\"3\" vector-effect=\"non-scaling-stroke\" d=\"";
            for (uint64_t column = 0; column < failing->cells.size(); ++column)
                hexagon(out, row, column);
            out << "\"/>\n";
        } else {
            out << "<rect x=\"-2\" y=\"" << kRowStep * row << "\" width=\"" << wide + 4
                << "\" height=\"" << kHexHeight << "\" stroke-width=\"3\" "
                << "vector-effect=\"non-scaling-stroke\"/>\n";
        }
        const uint64_t past = rows_.size() - row - 1;
        if (past != 0)
            out << "<rect x=\"-2\" y=\"" << kRowStep * (row + 1) + 2 << "\" width=\""
                << uint64_t{kHexWidth} * columns_ + kHexWidth / 2 + 4 << "\" height=\""
                << kRowStep * past + kHexHeight / 2 - 2 << "\" stroke-width=\"1.5\" "
                << "stroke-dasharray=\"6 4\" vector-effect=\"non-scaling-stroke\">"
                << "<title>" << count_of(past, "row", "rows")
                << " past the failure, as the file holds them</title></rect>\n";
        out << "</g>\n";
    }

    // A failing terrain row has its lengths.
    bool has_reason_beside_row() const {
        return failing_ && report_.failure && report_.failure->expected_length;
    }

    // The lengths beside the failing row, where the eye is.
    std::string reason() const {
        const Failure& failure = *report_.failure;
        return say("\u25c0 length {} expected, {} found", *failure.expected_length,
                   *failure.found_length);
    }
    // In characters as drawn: the arrow takes three bytes.
    std::size_t reason_length() const {
        return has_reason_beside_row() || !strip_.empty() ? reason().size() - 2 : 0;
    }

    void write_reason(std::ostream& out, uint64_t x, uint64_t middle) const {
        out << "<text id=\"failure-reason\" x=\"" << x << "\" y=\"" << middle + 4
            << "\" font-family=\"monospace\" font-size=\"13\" fill=\"#a00000\">"
            << xml_text(reason()) << "</text>\n";
    }

    // The right edge of what is drawn, the legend aside: the grid and the
    // lengths beside its failing rows, or the strips and the lengths beside
    // them.
    uint64_t drawing_right() const {
        const uint64_t reason_width = kCharacterWidth * reason_length() + kMargin;
        return std::max(
            {grid_left_ + grid_width_ + kMargin +
                 std::max(has_reason_beside_row() ? reason_width : 0, further_.label_width()),
             strip_.empty() ? 0 : strip_reason_x() + reason_width, further_.right(frame())});
    }

    static std::size_t characters_drawn(const std::string& line) {
        return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        }));
    }

    uint64_t strip_top() const { return grid_top_ + grid_height_ + kTextLine; }
    // The strip's words, then its hexagons, as svg::Strip measures them.
    uint64_t strip_height() const {
        return strip_.empty() ? 0 : 2 * kTextLine + scale_ * kHexHeight;
    }
    uint64_t strip_reason_x() const {
        return grid_left_ + scale_ * (uint64_t{kHexWidth} * strip_.size() + kHexWidth / 2) +
               kMargin;
    }

    svg::Frame frame() const { return {grid_left_, grid_top_, scale_}; }

    // The failing row of the elevation map or a layer, as it was read,
    // beside the terrain map and in the same columns.
    void write_strip(std::ostream& out, uint64_t top) const {
        if (strip_.empty()) return;
        const Failure& failure = *report_.failure;
        svg::Strip strip;
        strip.id = "strip";
        strip.caption = strip_caption();
        strip.cells = strip_;
        strip.line = failure.line;
        if (failure.expected_length) strip.reason = reason();
        strip.reason_id = "failure-reason";
        svg::write_strip(out, frame(), top, strip);
    }

    std::string strip_caption() const {
        if (strip_.empty()) return "";
        const Failure& failure = *report_.failure;
        return say("line {}, {}, as read (the hex terrain map above passed):", failure.line,
                   where_in_map(report_, failure));
    }

    const Report& report_;
    const PictureData& picture_;
    const PictureGrid grid_;
    const std::vector<PictureRow>& rows_;
    std::string strip_;
    const std::optional<std::size_t> failing_;
    const svg::FurtherFailures further_;
    Caption caption_;
    uint64_t counts_[256] = {};
    std::size_t columns_ = 0;
    uint64_t hexagons_ = 0;
    bool titled_ = false;
    uint64_t scale_ = 1;
    uint64_t grid_left_ = 0;
    uint64_t grid_top_ = 0;
    uint64_t grid_width_ = 0;
    uint64_t grid_height_ = 0;
};

}  // namespace

void write_svg(std::ostream& out, const Report& report, const PictureData& picture) {
    Picture(report, picture).write(out);
}

}  // namespace explain
