/*
 * Gives each byte value its paint and draws one legend entry for each value that the counts hold,
 * in rising order of value. Width and height come from the same counts and words that the drawing
 * uses, so room can be set aside before anything is written. The counts are held by reference and
 * must not change between measuring and writing.
 */
#include "explain/picture/svg_legend.h"

#include <algorithm>
#include <iterator>

#include "explain/picture/picture_grid.h"
#include "explain/picture/svg_parts.h"
#include "explain/reports/text.h"

namespace explain::svg {

namespace {

// From one entry's top to the next: a hexagon is 16 high, which leaves 4 between two.
constexpr int kLegendStep = 20;

// Case matters: 'W' is no terrain letter here and yields nothing, which leaves the fallback to the
// caller.
std::optional<Paint> terrain_paint(unsigned char c) {
    switch (c) {
        case ' ':
            return Paint{"#ffffff", "#000000"};
        case 'w':
            return Paint{"#002f6b", "#ffffff"};
        case 's':
            return Paint{"#a7c3f8", "#000000"};
        case 'f':
            return Paint{"#0f7664", "#ffffff"};
        case 'o':
            return Paint{"#ffd183", "#000000"};
        case 'd':
            return Paint{"#bd7c1c", "#000000"};
        case 't':
            return Paint{"#873110", "#ffffff"};
        case 'r':
            return Paint{"#a05efe", "#000000"};
    }
    return std::nullopt;
}

}  // namespace

Paint paint(unsigned char c) {
    return terrain_paint(c).value_or(Paint{"#000000", "#ffffff"});
}

std::string Legend::text(unsigned c) const {
    const auto character = static_cast<unsigned char>(c);
    return say("{}: {}; {}", character_label(character), weight_words(character),
               count_of(counts_[c], "hexagon", "hexagons"));
}

// The hexagon, a gap of 8, then the longest text: 30 characters give 14 + 8 + 240 = 262.
uint64_t Legend::width() const {
    std::size_t longest = 0;
    for (unsigned c = 0; c < 256; ++c)
        if (counts_[c] != 0) longest = std::max(longest, text(c).size());
    return kHexWidth + 8 + kCharacterWidth * longest;
}

// Counts entries by the same test that write() skips by, so five characters in use take 100.
uint64_t Legend::height() const {
    const auto entries = std::count_if(std::begin(counts_), std::end(counts_),
                                       [](uint64_t count) { return count != 0; });
    return uint64_t{kLegendStep} * static_cast<uint64_t>(entries);
}

void Legend::write(std::ostream& out, const Place& place) const {
    // The group carries a second place as data: x and y below the drawing, then the picture's
    // width and height for that layout.
    out << "<g id=\"legend\" font-family=\"monospace\" font-size=\"12\" transform=\"translate("
        << place.x << ' ' << place.y << ")\" data-below-grid=\"" << kMargin << ' ' << place.below_y
        << ' ' << place.below_width << ' ' << place.below_height << "\">\n";
    const uint64_t left = 0;
    uint64_t top = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (counts_[c] == 0) continue;
        const auto character = static_cast<unsigned char>(c);
        out << "<path fill=\"" << paint(character).fill << "\" stroke=\"" << kStroke
            << "\" stroke-width=\"0.5\" d=\"M" << left + kHexWidth / 2 << ' ' << top << kHexagon
            << "\"/>\n";
        // The label takes its size and its centring from this group, since write_label sets
        // neither for a single character.
        out << "<g font-size=\"9\" text-anchor=\"middle\">";
        write_label(out, left + kHexWidth / 2, top, character, paint(character).ink);
        // Escaped here and not in text(), so that width() measures the characters drawn and not
        // their entities.
        out << "</g>\n"
            << "<text x=\"" << left + kHexWidth + 8 << "\" y=\"" << top + 12 << "\">"
            << xml_text(text(c)) << "</text>\n";
        top += kLegendStep;
    }
    out << "</g>\n";
}

}  // namespace explain::svg
