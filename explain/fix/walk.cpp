// The mending walk: the dimension line, the skipped line and the blocks,
// each change with the edits of the map's bytes it means.
#include "explain/fix/walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/slips.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::fix::walking {

namespace {

// The edits that make bytes `from` to `to` of a line's text as the walk
// reads it (without its CRs, which a change of their own removes) read
// `text`: of the map's bytes between those CRs, the first run replaced,
// the others removed, so that no edit overlaps another.
void replace_in_line(const Lines& lines, std::size_t at, std::size_t from, std::size_t to,
                     std::string_view text, std::vector<Edit>& edits) {
    // This is the original line, CRs and all, as edits are offsets into the map's own bytes;
    // `from` and `to` count characters without CRs and are translated below.
    const std::string_view was = lines[at].text;
    const uint64_t start = lines.start(at);
    // The byte of the map's line that is the one `count` of the walk's.
    const auto byte_of = [was](std::size_t count) {
        std::size_t byte = 0;
        // The count goes down only on bytes that are not CRs, as && stops first on a CR. A count
        // past the last such byte yields the line's size, so text can be inserted at its end.
        for (; byte < was.size(); ++byte)
            if (was[byte] != '\r' && count-- == 0) break;
        return byte;
    };
    const std::size_t begin = byte_of(from);
    // The end is taken from the last byte covered, plus one, so that CRs after it stay outside the
    // range. In "a\rbc", 0 to 2 becomes bytes 0 to 3: "a" is replaced, the CR is left and "b" is
    // removed.
    const std::size_t end = from == to ? begin : byte_of(to - 1) + 1;
    if (begin == end) {
        edits.push_back({start + begin, 0, std::string(text)});
        return;
    }
    bool first = true;
    for (std::size_t run = begin; run < end;) {
        std::size_t run_end = run;
        while (run_end < end && was[run_end] != '\r')
            ++run_end;
        edits.push_back({start + run, run_end - run, first ? std::string(text) : std::string()});
        first = false;
        for (run = run_end; run < end && was[run] == '\r';)
            ++run;
    }
}

}  // namespace

// Each step returns the line at which the next one starts, and lines_.size() means that there is
// nothing more to read. Each early return leaves done_ false, which fit() and passes() report. The
// first line is taken without a look at its text.
void Walk::run() {
    if (lines_.empty()) return;
    roles_[0] = Role::kStructure;
    std::size_t at = next_text(1);
    if (at == lines_.size() || !dimensions(at)) return;
    // The scan passes over line ends: W and H may stand on two lines.
    at = skipped_line(at);
    if (at == lines_.size()) return;
    at = block(at + 1, MapPart::kTerrain, 0, "the skipped line");
    at = block(at, MapPart::kElevation, 0, "the hex terrain map");
    for (int32_t layer = 0; layer < map_checksum::kLayerCount; ++layer) {
        if (at == lines_.size()) return;
        at = next_text(at);
        if (at == lines_.size()) return;
        int32_t flag = 0;
        // Without a flag of 0 or 1 there is no telling whether rows or another flag follow, so the
        // walk stops here.
        if (!number_in(line(at).text, 0, flag) || (flag != 0 && flag != 1)) return;
        roles_[at] = Role::kStructure;
        if (flag == 1)
            at = block(at + 1, MapPart::kHexside, layer,
                       say("the flag line of {}", layer_name(layer)));
        else
            ++at;
    }
    done_ = true;
}

// The result of dimensions() is not needed: it sets text_after_ before it checks the range of W
// and H, so the text is found even where those numbers would stop a walk.
bool Walk::text_after_numbers() {
    if (lines_.empty()) return false;
    std::size_t at = next_text(1);
    if (at == lines_.size()) return false;
    dimensions(at);
    return text_after_.has_value();
}

// Call it after run(), which fills roles_ and done_, and with at least one line, as size() - 1
// would wrap on none. A last line outside the walk counts as needed only where the walk stopped
// early; after a whole walk it is text past the last layer.
bool Walk::last_needs_end() const {
    const std::size_t last = lines_.size() - 1;
    if (roles_[last] == Role::kOutside) return !done_;
    return !(roles_[last] == Role::kRow && width_ >= 0 &&
             line(last).text.size() == static_cast<std::size_t>(width_) + 1);
}

// Reads W, then H from where W ended, and sets up what the later steps use: width_, height_, the
// start of the checksum and the text after the numbers. False stops the walk.
bool Walk::dimensions(std::size_t& at) {
    int32_t height = 0;
    const std::size_t first_line = at;
    const std::optional<std::size_t> first = number_in(line(at).text, 0, width_);
    if (!first) return false;
    roles_[at] = Role::kStructure;
    std::optional<std::size_t> second = number_in(line(at).text, *first, height);
    // H on a line of its own, as the scan passes over line ends to it.
    if (!second && all_space(line(at).text.substr(*first))) {
        const std::size_t next = next_text(at + 1);
        if (next == lines_.size()) return false;
        second = number_in(line(next).text, 0, height);
        at = next;
    }
    if (!second) return false;
    // The swap comes before anything is stored, as it changes width_, `height` and the end of H in
    // place; the code below then sees the numbers as if they had been written that way round.
    if (options_.swapped && !swap_numbers(first_line, *first, at, *second, height)) return false;
    Line& dimensions = line(at);
    roles_[at] = Role::kStructure;
    height_ = height;
    height_line_ = at;
    // The checksum starts from W + H modulo 2^32, a sum that a swap does not change; block() adds
    // the rows to it.
    checksum_ = static_cast<uint32_t>(width_) + static_cast<uint32_t>(height_);
    const std::string_view rest = dimensions.text.substr(*second);
    if (!all_space(rest)) text_after_ = std::string(rest);
    blank_after_numbers_ = at + 1 < lines_.size() && all_space(lines_[at + 1].text);
    // H may be 0, and so may W, but a W above kLongestLine is refused. block() relies on this when
    // it casts width_ to an unsigned size.
    return width_ >= 0 && static_cast<std::size_t>(width_) <= kLongestLine && height_ >= 0;
}

// `height_end` and `height` are both read and updated for dimensions(). The change is built with
// its edits before it is decided whether to make it, so a withheld one carries them too.
bool Walk::swap_numbers(std::size_t width_line, std::size_t width_end, std::size_t height_line,
                        std::size_t& height_end, int32_t& height) {
    // Each number begins past the white space before it, as the scan
    // reads it: W from the line's start, H after W or from its line's.
    const auto start = [this](std::size_t at, std::size_t from) {
        const std::string_view text = line(at).text;
        while (from < text.size() && is_space(text[from]))
            ++from;
        return from;
    };
    const std::size_t width_begin = start(width_line, 0);
    const std::size_t height_begin = start(height_line, height_line == width_line ? width_end : 0);
    // "2+3" swapped would read as one number: not swapped.
    if (height_line == width_line && height_begin == width_end) return false;
    const std::string width_text(
        line(width_line).text.substr(width_begin, width_end - width_begin));
    const std::string height_text(
        line(height_line).text.substr(height_begin, height_end - height_begin));
    Change change = {
        width_line + 1, Mend::kSwappedNumbers,
        say("W and H swapped on the dimension line: {} and {} written as {} and {}, as "
            "every block holds {} of {}",
            width_, height, height, width_, count_of(static_cast<uint64_t>(width_), "row", "rows"),
            count_of(static_cast<uint64_t>(height), "character", "characters"))};
    change.certain = options_.swap_other.empty();
    change.other = options_.swap_other;
    replace_in_line(lines_, width_line, width_begin, width_end, height_text, change.edits);
    replace_in_line(lines_, height_line, height_begin, height_end, width_text, change.edits);
    if (!change.certain && !options_.guesses) {
        withheld_.push_back(std::move(change));
        return false;
    }
    // Kept as a line number from 1, so that 0 can mean no guess; follow_layout() then marks the
    // later mends as guesses too.
    if (!change.certain) layout_guessed_ = width_line + 1;
    changes_.push_back(std::move(change));
    std::swap(width_, height);
    const auto replaced = [](std::string_view text, std::size_t begin, std::size_t end,
                             const std::string& by) {
        return std::string(text.substr(0, begin)) + by + std::string(text.substr(end));
    };
    // H is rewritten before W: where both share a line H stands to the right, and writing W first
    // could shift the offsets of H. The new strings live in written_, a deque, whose elements stay
    // put as it grows, so the views into them stay valid.
    Line& height_numbers = line(height_line);
    height_numbers.text =
        written_.emplace_back(replaced(height_numbers.text, height_begin, height_end, width_text));
    Line& width_numbers = line(width_line);
    width_numbers.text =
        written_.emplace_back(replaced(width_numbers.text, width_begin, width_end, height_text));
    // Moves the end of H by its own change in length and, on a shared line, by that of W before
    // it. In "10 7 x" H ends at 4; for "7 10 x" that is 4 + (2 - 1) + (1 - 2) = 4. A negative
    // difference wraps as unsigned and the sum wraps back.
    height_end += width_text.size() - (height_end - height_begin) +
                  (width_line == height_line ? height_text.size() - width_text.size() : 0);
    return true;
}

// `dimensions` is the line of H. The result is the line that serves as the skipped one, so that
// run() starts the terrain on the line after it; lines_.size() ends the walk before any block.
std::size_t Walk::skipped_line(std::size_t dimensions) {
    if (!text_after_) {
        const std::size_t at = next_text(dimensions + 1);
        if (at < lines_.size()) roles_[at] = Role::kStructure;
        return at;
    }
    // The tool takes the text for the skipped line, and the line after
    // it for row 1.
    if (options_.move == TextMove::kKept) {
        // The dimension line itself is returned: its trailing text plays the skipped line, and the
        // very next line is row 1.
        if (options_.keep_other.empty()) return dimensions;
        Change change = {dimensions + 1, Mend::kTextKept,
                         say("the text after W and H (\"{}\") kept as the "
                             "skipped line, as the tool reads it",
                             shown(trimmed(*text_after_)))};
        change.certain = false;
        change.other = options_.keep_other;
        // Not made: nor is any mend of the rows, whose lines the
        // reading decides.
        if (!options_.guesses) {
            withheld_.push_back(std::move(change));
            return lines_.size();
        }
        changes_.push_back(std::move(change));
        layout_guessed_ = dimensions + 1;
        return dimensions;
    }
    // kNextLine takes the following line even where it is blank, and the text then fills it; the
    // other move goes on to the first line with text.
    const std::size_t at =
        options_.move == TextMove::kNextLine ? dimensions + 1 : next_text(dimensions + 1);
    if (at == lines_.size()) return at;
    roles_[at] = Role::kStructure;
    const std::string moved = trimmed(*text_after_);
    Line& skipped = line(at);
    const std::string text =
        all_space(skipped.text) ? moved : std::string(skipped.text) + " " + moved;
    // Too long a line would be read in pieces: the walk stops.
    if (text.size() > kLongestLine) return lines_.size();
    Change change = {dimensions + 1, Mend::kTextMoved,
                     say("the text after W and H (\"{}\") moved to the skipped line, line {}",
                         shown(moved), at + 1)};
    // The text after the numbers is the end of their line, swapped or
    // not.
    const std::string_view was = lines_[dimensions].text;
    // The line's length without CRs, the count that replace_in_line() expects. Measuring back from
    // the end holds after a swap as well: for "30 20 abc" the text is " abc", so 9 - 4 = 5 and
    // bytes 5 to 9 go, the space included.
    const auto read =
        static_cast<std::size_t>(was.size() - std::count(was.begin(), was.end(), '\r'));
    replace_in_line(lines_, dimensions, read - text_after_->size(), read, "", change.edits);
    if (all_space(skipped.text))
        replace_in_line(lines_, at, 0, skipped.text.size(), moved, change.edits);
    else
        replace_in_line(lines_, at, skipped.text.size(), skipped.text.size(), " " + moved,
                        change.edits);
    // An earlier guess on the swap makes this move a guess; where the move has another reading of
    // its own, that one replaces the text set here.
    follow_layout(change);
    if (!options_.move_other.empty()) {
        change.certain = false;
        change.other = options_.move_other;
        // Not made: nor is any mend of the rows, whose lines the
        // reading decides.
        if (!options_.guesses) {
            withheld_.push_back(std::move(change));
            return lines_.size();
        }
    }
    if (!change.certain) layout_guessed_ = dimensions + 1;
    Line& numbers = line(dimensions);
    numbers.text.remove_suffix(text_after_->size());
    skipped.text = written_.emplace_back(text);
    changes_.push_back(std::move(change));
    return at;
}

// Returns the line after the last row read, or lines_.size() where the map ends first. `after`
// only names what came before, for the message on a blank line.
std::size_t Walk::block(std::size_t at, MapPart part, int32_t layer, const std::string& after) {
    const std::string name = section_name(part, layer);
    // Where H is 0 no row is read, and a blank line is harmless.
    const auto holds = [](const std::vector<std::size_t>& lines, std::size_t line) {
        return std::binary_search(lines.begin(), lines.end(), line);
    };
    // Only a line without a single byte is removed here; one of spaces is left to be read as a
    // row.
    while (options_.remove_blank_lines && width_ > 0 && height_ > 0 && at < lines_.size() &&
           lines_[at].text.empty() && !holds(options_.blank_lines_kept, at)) {
        Change change = {at + 1, Mend::kBlankLine,
                         say("the blank line between {} and {} removed: it would be read as "
                             "a row",
                             after, name)};
        change.edits.push_back(
            {lines_.start(at), lines_[at].text.size() + lines_[at].end.size(), ""});
        change.certain = !holds(options_.blank_lines_guessed, at);
        if (!change.certain) change.other = kEmptiedRow;
        follow_layout(change);
        if (!change.certain && !options_.guesses) {
            withheld_.push_back(std::move(change));
            // The line stays in the map, so the loop below reads it as the first row and counts it
            // among the empty ones.
            break;
        }
        // The line leaves the copy but keeps its index, so the indexes and byte offsets of the
        // lines after it still hold. line() must not be called for it from here on.
        after_[at].reset();
        changes_.push_back(std::move(change));
        ++at;
    }
    const auto width = static_cast<std::size_t>(width_);
    for (int32_t row = 0; row < height_ && at < lines_.size(); ++row, ++at) {
        roles_[at] = Role::kRow;
        trim(at, row, part, name);
        // Taken after trim(), so a row counts by its mended length. With W = 3, rows of 3, 4 and 0
        // characters give one fit, two misfits, one slip and one empty row. An empty row is
        // counted only where W is above 0, as it fits a W of 0; so empty rows are all misfits, as
        // the passes_but_for checks need.
        const std::string_view text = line(at).text;
        fitting_rows_ += text.size() == width;
        misfits_ += text.size() != width;
        slips_ += text.size() == width + 1;
        empty_rows_ += text.empty() && width > 0;
        // No more than W characters are added, so what is too long in a row leaves the checksum
        // alone; a short row adds what it has.
        add_to_checksum(text.substr(0, std::min(text.size(), width)), part);
    }
    return at;
}

void Walk::trim(std::size_t at, int32_t row, MapPart part, const std::string& block) {
    // A reference to the view in the copy, so that shortening it at the end is what mends the row
    // for block().
    std::string_view& text = line(at).text;
    const auto width = static_cast<std::size_t>(width_);
    if (text.size() <= width) return;
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80 && c != '\r';
    });
    const std::string_view extra = text.substr(width);
    // One character past W that is not white space leaves the whole row as it is, blanks included:
    // which character is too many cannot be told from the end alone.
    if (!plain || extra.find_first_not_of(" \t\v\f") != std::string_view::npos) return;
    const auto count = [&extra](char c) {
        return static_cast<uint64_t>(std::count(extra.begin(), extra.end(), c));
    };
    const uint64_t tabs = count('\t');
    const uint64_t others = count('\v') + count('\f');
    // The check above let through only these four characters, so what is neither a tab nor one of
    // the others is a space. With W = 5, "abcde \t " is reported as "2 blanks and 1 tab".
    const uint64_t blanks = extra.size() - tabs - others;
    std::string what;
    const auto add = [&what](uint64_t number, const char* one, const char* many) {
        if (number == 0) return;
        if (!what.empty()) what += " and ";
        what += count_of(number, one, many);
    };
    add(blanks, "blank", "blanks");
    add(tabs, "tab", "tabs");
    add(others, "vertical tab or form feed", "vertical tabs and form feeds");
    Change change = {at + 1, Mend::kSpaceAfterRow,
                     say("{} at the end of row {} of {} removed: the row holds W = {} "
                         "characters",
                         what, row + 1, block, width_)};
    replace_in_line(lines_, at, width, text.size(), "", change.edits);
    change.certain = !blank_may_be_insert_slip(text, width, part);
    if (!change.certain) change.other = kInsertSlip;
    follow_layout(change);
    if (!change.certain && !options_.guesses) {
        // The row keeps its blanks and is counted by block() as a misfit, and as a slip where it
        // is just one character too long.
        withheld_.push_back(std::move(change));
        return;
    }
    changes_.push_back(std::move(change));
    text = text.substr(0, width);
}

void Walk::follow_layout(Change& change) const {
    // A change that is a guess already keeps the other reading it names; only a certain one is
    // turned into a guess here.
    if (layout_guessed_ == 0 || !change.certain) return;
    change.certain = false;
    change.other =
        say("or another reading: this mend follows the guess on line {}", layout_guessed_);
}

void Walk::add_to_checksum(std::string_view hexagons, MapPart part) {
    for (const char c : hexagons) {
        if (part == MapPart::kTerrain)
            checksum_ += rows::kTerrainWeights.of[static_cast<unsigned char>(c)];
        else if (part == MapPart::kHexside)
            checksum_ +=
                static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)) - 32);
    }
}

}  // namespace explain::fix::walking
