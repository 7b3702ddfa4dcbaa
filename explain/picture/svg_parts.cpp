/*
 * Writes the pieces of the picture as SVG text and finds a place for each failure after the first.
 * The constructor of FurtherFailures sorts them once, into rows of the grid or strips below it;
 * its measures then tell the room they need, and its writers fill that room. Hexagons are given in
 * units before scaling, inside a group that moves and scales them, while the words beside them
 * stand outside it at their own size. Measures and writers repeat the same sums, so they must
 * change together.
 */
#include "explain/picture/svg_parts.h"

#include <algorithm>
#include <sstream>

#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain::svg {

void hexagon(std::ostream& out, uint64_t row, uint64_t column) {
    // Row 1, column 2 starts at x = 7 + 28 + 7 = 42, y = 12. The path after it is relative and
    // closed, so many hexagons can follow one another in one attribute.
    const uint64_t x =
        kHexWidth / 2 + uint64_t{kHexWidth} * column + (row % 2 == 1 ? kHexWidth / 2 : 0);
    out << 'M' << x << ' ' << uint64_t{kRowStep} * row << kHexagon;
}

std::string byte_label(unsigned char c) {
    // The blank and 0x7f lie outside the range and are told in hex, as "20" and "7f".
    if (c > 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[c >> 4], kDigits[c & 15]};
}

void write_label(std::ostream& out, uint64_t x, uint64_t top, unsigned char c, const char* ink) {
    // Must come before the label is made, which would be "20" for a blank.
    if (c == ' ') return;
    const std::string label = byte_label(c);
    // The baseline of the smaller hex digits lies one unit higher, which keeps them near the
    // hexagon's middle.
    out << "<text x=\"" << x << "\" y=\"" << top + (label.size() == 1 ? 11 : 10) << '"'
        << (ink ? std::string(" fill=\"") + ink + '"' : "")
        << (label.size() == 1 ? "" : " font-size=\"6\"") << '>' << xml_text(label) << "</text>\n";
}

namespace {

void write_reason(std::ostream& out, const std::string& id, const std::string& reason, uint64_t x,
                  uint64_t middle) {
    // The baseline lies 4 below the middle asked for, so that the words look centred on the row.
    // An empty id is left out, as where the group around it has one.
    out << "<text" << (id.empty() ? "" : " id=\"" + id + "\"") << " x=\"" << x << "\" y=\""
        << middle + 4 << "\" font-family=\"monospace\" font-size=\"13\" fill=\"#a00000\">"
        << xml_text(reason) << "</text>\n";
}

// The half hexagon is the room that odd rows take in the grid, so words beside a strip line up
// with those beside a grid of the same length. Five cells at scale 2 and left 66 give 66 + 154 +
// 10 = 230.
uint64_t reason_x(const Frame& frame, const std::string& cells) {
    return frame.left + frame.scale * (uint64_t{kHexWidth} * cells.size() + kHexWidth / 2) +
           kMargin;
}

// "; out of step from line 7 on", for an entry that stands for the rest.
std::string shift_words(const FurtherFailure& further) {
    if (!further.shift) return "";
    return say("; out of step from line {} on", further.shift->line);
}

}  // namespace

// Both lengths must be set. `before` goes behind the arrow, as in "◀ 2: length 4 expected, 5
// found", because drawn_length looks for the arrow at the very start.
std::string lengths_words(const Failure& failure, const std::string& before) {
    return say("\u25c0 {}length {} expected, {} found", before, *failure.expected_length,
               *failure.found_length);
}

// The arrow takes three bytes and is drawn as one character.
std::size_t drawn_length(const std::string& text) {
    // The search is held to position 0, so it tests the start alone. "◀ length 4 expected, 5
    // found" has 30 bytes and counts as 28.
    return text.rfind("\u25c0", 0) == 0 ? text.size() - 2 : text.size();
}

uint64_t Strip::height(uint64_t scale) const {
    // A row that was read empty has no cells but still a reason, and so keeps the height of a
    // hexagon. At scale 2 a strip with a row takes 36 + 32 = 68, one of words alone 36.
    return cells.empty() && reason.empty() ? 2 * kTextLine : 2 * kTextLine + scale * kHexHeight;
}

// The caption may reach further right than the row and its reason, so the larger of the two
// counts.
uint64_t Strip::right(const Frame& frame) const {
    const uint64_t words = kMargin + kCharacterWidth * drawn_length(caption);
    if (cells.empty() && reason.empty()) return words;
    return std::max(words, reason_x(frame, cells) + kCharacterWidth * drawn_length(reason));
}

void write_strip(std::ostream& out, const Frame& frame, uint64_t top, const Strip& strip) {
    out << "<g id=\"" << strip.id << "\""
        << (strip.group_class.empty() ? "" : " class=\"" + strip.group_class + "\"")
        << " font-family=\"monospace\">\n"
        << "<text x=\"" << kMargin << "\" y=\"" << top + 4 << "\" font-size=\"13\">"
        << xml_text(strip.caption) << "</text>\n";
    // Words alone: the group is closed here, since the end of the function is not reached.
    if (strip.cells.empty() && strip.reason.empty()) {
        out << "</g>\n";
        return;
    }
    out << "<g transform=\"translate(" << frame.left << ' ' << top + kTextLine / 2 << ") scale("
        << frame.scale << ")\" font-size=\"9\" text-anchor=\"middle\">\n";
    for (std::size_t column = 0; column < strip.cells.size(); ++column) {
        const auto c = static_cast<unsigned char>(strip.cells[column]);
        out << "<path fill=\"#f2f2f2\" stroke=\"" << kOutline << "\" stroke-width=\"0.5\" d=\"";
        // Always row 0, so a strip is never set off by half a hexagon, whatever its line in the
        // file.
        hexagon(out, 0, column);
        out << "\"><title>"
            << xml_text(say("line {}, column {}: {}", strip.line, column + 1, character_label(c)))
            << "</title></path>\n";
        write_label(out, kHexWidth / 2 + uint64_t{kHexWidth} * column, 0, c, nullptr);
    }
    out << "</g>\n";
    // Written after the scaled group is closed, so the words keep their size; the scale goes into
    // the sum for the row's middle instead.
    if (!strip.reason.empty())
        write_reason(out, strip.reason_id, strip.reason, reason_x(frame, strip.cells),
                     top + kTextLine / 2 + frame.scale * kHexHeight / 2);
    out << "</g>\n";
}

// `rows` is kept by reference for write_in_grid and must outlive this object. A failure whose row
// is found in the grid gets a label there; any other becomes a strip, in the report's order.
FurtherFailures::FurtherFailures(const Report& report, const std::vector<PictureRow>& rows,
                                 std::optional<std::size_t> failing)
    : rows_(rows) {
    for (const FurtherFailure& further : report.more_failures) {
        const Failure& failure = further.failure;
        // An expected length marks a failure of a row's length; without one there are no lengths
        // to tell, only the message.
        const bool row = failure.expected_length.has_value();
        std::optional<std::size_t> at;
        // The rows after a failing terrain row are those read on past it, a
        // row for each read of a line in pieces: the rest of a line fails
        // after its first piece passed, a piece too long fails itself.
        const bool rest =
            std::any_of(failure.hints.begin(), failure.hints.end(),
                        [](const Hint& hint) { return hint.kind == HintKind::kLineInPieces; });
        if (row && failure.section == MapPart::kTerrain && failing)
            for (std::size_t i = *failing + 1; i < rows.size(); ++i) {
                if (rows[i].line == failure.line)
                    at = i;
                else if (at)
                    break;
                if (at && !rest) break;
            }
        const std::string number = say("{}: ", further.number);
        if (at) {
            in_grid_.push_back(
                {further.number, *at, lengths_words(failure, number) + shift_words(further)});
            continue;
        }
        Strip strip;
        strip.id = say("failure-{}", further.number);
        strip.group_class = "further-failure";
        strip.line = failure.line;
        // A terrain row that the grid does not hold comes here too, and is drawn from the
        // failure's own text.
        if (row && failure.text) {
            strip.caption = say("{}line {}, {}, as read{}:", number, failure.line,
                                where_in_map(report, failure), shift_words(further));
            strip.cells = *failure.text;
            // The line's end would otherwise be drawn as a hexagon labelled "0a".
            if (!strip.cells.empty() && strip.cells.back() == '\n') strip.cells.pop_back();
            strip.reason = lengths_words(failure);
        } else {
            strip.caption =
                say("{}line {}, {}: {}{}", number, failure.line, where_in_map(report, failure),
                    further.message, shift_words(further));
        }
        strips_.push_back(std::move(strip));
    }
}

// Zero without labels, so that no margin is set aside for nothing. A label of 28 characters takes
// 224 + 10 = 234.
uint64_t FurtherFailures::label_width() const {
    std::size_t longest = 0;
    for (const InGrid& row : in_grid_)
        longest = std::max(longest, drawn_length(row.label));
    return longest == 0 ? 0 : kCharacterWidth * longest + kMargin;
}

// Stays 0 without strips, by which a caller can tell that no room is needed below the grid.
uint64_t FurtherFailures::strips_height(uint64_t scale) const {
    uint64_t height = 0;
    for (const Strip& strip : strips_)
        height += strip.height(scale);
    return height;
}

uint64_t FurtherFailures::right(const Frame& frame) const {
    uint64_t right = 0;
    for (const Strip& strip : strips_)
        right = std::max(right, strip.right(frame));
    return right;
}

void FurtherFailures::write_in_grid(std::ostream& out, const Frame& frame, uint64_t grid_width,
                                    bool each_hexagon) const {
    for (const InGrid& row : in_grid_) {
        const std::size_t cells = rows_[row.row].cells.size();
        out << "<g id=\"failure-" << row.number << "\" class=\"further-failure\">\n"
            << "<g transform=\"translate(" << frame.left << ' ' << frame.top << ") scale("
            << frame.scale << ")\" fill=\"none\">\n";
        // As the first failure's row: small hexagons as a band, large ones
        // each; a row without characters as the place of one. A white
        // outline under the black one, so that it shows on any colour.
        std::ostringstream shape;
        // The shape is left without its closing "/>", so that the same text can be written twice
        // with different strokes.
        if (each_hexagon && cells != 0) {
            shape << "<path d=\"";
            for (std::size_t column = 0; column < cells; ++column)
                hexagon(shape, row.row, column);
            shape << "\"";
        } else {
            // An empty row is outlined as one hexagon: 14 + 7 = 21 wide, and 4 more for the 2 that
            // the band stands out on either side.
            const uint64_t wide =
                uint64_t{kHexWidth} * std::max<std::size_t>(cells, 1) + kHexWidth / 2;
            shape << "<rect x=\"-2\" y=\"" << uint64_t{kRowStep} * row.row << "\" width=\""
                  << wide + 4 << "\" height=\"" << kHexHeight << "\"";
        }
        // The white line is 4 wide and the black one 2, so 1 of white shows on each side. Neither
        // scales with the group, which keeps that so at any scale.
        out << shape.str() << " stroke=\"#ffffff\" stroke-width=\"4\" "
            << "vector-effect=\"non-scaling-stroke\"/>\n"
            << shape.str() << " stroke=\"" << kOutline << "\" stroke-width=\"2\" "
            << "vector-effect=\"non-scaling-stroke\"/>\n"
            << "</g>\n";
        // The middle is worked out in the picture's units: row 3 at scale 2 lies 2 * (36 + 8) = 88
        // below the grid's top. The group above already has the id.
        write_reason(out, "", row.label, frame.left + grid_width + kMargin,
                     frame.top + frame.scale * (uint64_t{kRowStep} * row.row + kHexHeight / 2));
        out << "</g>\n";
    }
}

void FurtherFailures::write_strips(std::ostream& out, const Frame& frame, uint64_t top) const {
    for (const Strip& strip : strips_) {
        write_strip(out, frame, top, strip);
        // The same height that strips_height sums up, so the last strip ends where the measure
        // says.
        top += strip.height(frame.scale);
    }
}

}  // namespace explain::svg
