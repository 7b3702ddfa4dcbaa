// The pieces of the SVG picture that more than one part of it draws: the
// measures of its text, a hexagon's path, a failing row of a later block as
// a strip, and the failures after the first, each outlined and numbered.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "explain/picture/picture_grid.h"

namespace explain::svg {

constexpr int kMargin = 10;
constexpr int kTextLine = 18;
constexpr int kCharacterWidth = 8;  // of the monospace text, roughly
// A pointy-top hexagon from its top corner.
constexpr char kHexagon[] = "l7 4v8l-7 4-7-4v-8z";
constexpr char kOutline[] = "#000000";

// The path of the hexagon in `row` and `column` of a grid, odd rows set
// off by half a hexagon.
void hexagon(std::ostream& out, uint64_t row, uint64_t column);

// What a hexagon shows of its byte: a printable ASCII character itself,
// any other byte its value in hex ("c3", "a9" for the two of an accented
// letter), since an editor shows such a byte as something else or nothing.
std::string byte_label(unsigned char c);
// A byte's label on its hexagon, whose top corner is at (x, top), in `ink`
// (or the group's where null); nothing on a blank. Two hex digits are set
// smaller to stay inside the hexagon.
void write_label(std::ostream& out, uint64_t x, uint64_t top, unsigned char c, const char* ink);

// Where the grid stands in the picture, and its scale.
struct Frame {
    uint64_t left = 0;
    uint64_t top = 0;
    uint64_t scale = 1;
};

// A row read, drawn as a strip of hexagons under its caption, each with its
// character, in the grid's columns; and the lengths beside it.
struct Strip {
    std::string id;
    std::string group_class;  // none where empty
    std::string caption;
    std::string cells;
    uint64_t line = 0;
    std::string reason;     // beside the strip: none where empty
    std::string reason_id;  // of the reason's text
    uint64_t height(uint64_t scale) const;
    // The right edge of what it draws.
    uint64_t right(const Frame& frame) const;
};

void write_strip(std::ostream& out, const Frame& frame, uint64_t top, const Strip& strip);

// "◀ length 4 expected, 5 found", and its length in characters as drawn.
std::string lengths_words(const Failure& failure, const std::string& before = "");
std::size_t drawn_length(const std::string& text);

// The failures after the first: each in the grid where the picture holds
// its terrain row, else as a strip of its own below the grid, numbered as
// in the JSON, in a group `failure-N` of class `further-failure`.
class FurtherFailures {
  public:
    FurtherFailures(const Report& report, const std::vector<PictureRow>& rows,
                    std::optional<std::size_t> failing);

    // The width of the labels beside the grid's rows, and the height and
    // right edge of the strips.
    uint64_t label_width() const;
    uint64_t strips_height(uint64_t scale) const;
    uint64_t right(const Frame& frame) const;

    // Those in the grid: each row outlined in the grid's units and its label
    // beside the grid, `grid_width` wide; each hexagon outlined where the
    // hexagons are large.
    void write_in_grid(std::ostream& out, const Frame& frame, uint64_t grid_width,
                       bool each_hexagon) const;
    // The strips, from `top` down.
    void write_strips(std::ostream& out, const Frame& frame, uint64_t top) const;

  private:
    struct InGrid {
        uint32_t number;
        std::size_t row;
        std::string label;
    };
    std::vector<InGrid> in_grid_;
    std::vector<Strip> strips_;
    const std::vector<PictureRow>& rows_;
};

}  // namespace explain::svg
