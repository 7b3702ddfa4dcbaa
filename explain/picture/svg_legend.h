// The paint of each character in the picture, and the legend beside the
// drawing that tells each character the picture holds: its paint, its
// weight and how many hexagons hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace explain::svg {

constexpr char kStroke[] = "#606060";

// A terrain letter's fill and the ink of the letter drawn on it. Every two
// fills, white and the black of the rest among them, stay at least 20 apart
// in CIEDE2000 in normal vision and under the simulations of protanopia,
// deuteranopia and tritanopia, and each ink stands 5.5:1 or more against its
// fill (tests/explain/run_explain.py computes both).
struct Paint {
    const char* fill;
    const char* ink;
};

// Anything but terrain is where typos hide: black, unlike any terrain.
Paint paint(unsigned char c);

class Legend {
  public:
    // `counts`: how many hexagons hold each character; it must outlive
    // the legend.
    explicit Legend(const uint64_t (&counts)[256]) : counts_(counts) {}

    uint64_t width() const;
    uint64_t height() const;

    // Where it stands: beside the drawing, or below it in a picture of
    // another size.
    struct Place {
        uint64_t x, y;
        uint64_t below_y, below_width, below_height;
    };
    void write(std::ostream& out, const Place& place) const;

  private:
    std::string text(unsigned c) const;

    const uint64_t (&counts_)[256];
};

}  // namespace explain::svg
