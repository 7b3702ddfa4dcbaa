/*
 * Turns byte offsets into editor positions and back, and keeps the line index both need. index()
 * derives line_starts_ and lone_crs_ from bytes_, so it has to run after the bytes change; the
 * lookups by offset are binary searches in those two sorted lists. Lines are counted in two ways:
 * as the protocol does, straight from line_starts_, and as the tool does, with the lines that lone
 * CRs start subtracted. Characters are measured by step_at alone, so that counting units and
 * finding offsets agree.
 */
#include "explain/lsp/document.h"

#include <algorithm>

#include "explain/lsp/line_ends.h"
#include "explain/reports/text.h"

namespace explain::lsp {

namespace {

// The bytes and units of the character at `at`.
struct Step {
    std::size_t bytes;
    uint64_t units;
};

// A character of 4 bytes is 4 units in UTF-8, 2 in UTF-16 and 1 in UTF-32. A length of 0 marks a
// byte that starts no valid sequence; it steps as one byte, since a step of 0 would hold the
// callers' loops in place for good.
Step step_at(std::string_view text, std::size_t at, Encoding encoding) {
    const std::size_t length = utf8_length(text, at);
    if (length == 0) return {1, 1};
    switch (encoding) {
        case Encoding::kUtf8:
            return {length, length};
        case Encoding::kUtf16:
            return {length, length == 4 ? 2u : 1u};
        case Encoding::kUtf32:
            break;
    }
    return {length, 1};
}

}  // namespace

const char* encoding_name(Encoding encoding) {
    switch (encoding) {
        case Encoding::kUtf8:
            return "utf-8";
        case Encoding::kUtf16:
            return "utf-16";
        case Encoding::kUtf32:
            break;
    }
    return "utf-32";
}

uint64_t units_of(std::string_view text, Encoding encoding) {
    uint64_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Step step = step_at(text, at, encoding);
        at += step.bytes;
        units += step.units;
    }
    return units;
}

std::size_t bytes_before(std::string_view line, uint64_t character, Encoding encoding) {
    std::size_t at = 0;
    uint64_t units = 0;
    while (at < line.size() && units < character) {
        const Step step = step_at(line, at, encoding);
        // In UTF-16, character 1 on a line that begins with a 4-byte character gives 0 + 2 > 1, so
        // the result stays 0, before the character.
        if (units + step.units > character) break;
        at += step.bytes;
        units += step.units;
    }
    return at;
}

void Text::index() {
    // The first entry is 0 even for an empty text, so there is at least one line, and the searches
    // that subtract 1 from an upper_bound do not go below zero.
    line_starts_.assign(1, 0);
    lone_crs_.clear();
    find_line_ends(bytes_, 0, bytes_.size(), line_starts_, lone_crs_);
}

uint64_t Text::line_start(uint64_t line) const {
    return line < line_starts_.size() ? line_starts_[line] : bytes_.size();
}

uint64_t Text::line_end(uint64_t line) const {
    // The last line has no following start to look up, and no line end to leave out.
    if (line + 1 >= line_starts_.size()) return bytes_.size();
    return line_text_end(line_starts_[line], line_starts_[line + 1],
                         [this](uint64_t at) { return bytes_[at]; });
}

uint64_t Text::lf_line_start(uint64_t line) const {
    if (lone_crs_.empty()) return line_start(line);
    if (line >= lf_line_count()) return bytes_.size();
    // The first line start with `line` + 1 of the tool's lines up to it:
    // a line start of the index, `line` or more lines of it on.
    const auto lf_lines_to = [this](std::size_t at) {
        const uint64_t start = line_starts_[at];
        const auto lone_before = std::lower_bound(lone_crs_.begin(), lone_crs_.end(), start);
        return at + 1 - static_cast<uint64_t>(lone_before - lone_crs_.begin());
    };
    std::size_t low = line;
    std::size_t high = std::min<std::size_t>(line + lone_crs_.size(), line_starts_.size() - 1);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (lf_lines_to(middle) < line + 1)
            low = middle + 1;
        else
            high = middle;
    }
    return line_starts_[low];
}

// Counts the line starts up to `offset`, less the lone CRs strictly before it. In "a\rb\nc",
// offset 2 gives 2 - 1 - 1 = 0, still the first line. At the CR itself, offset 1, lower_bound
// leaves that CR out: 1 - 0 - 1 = 0, where counting it would wrap below zero.
uint64_t Text::lf_line_of(uint64_t offset) const {
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto lone_before = std::lower_bound(lone_crs_.begin(), lone_crs_.end(), offset);
    return static_cast<uint64_t>(after - line_starts_.begin()) -
           static_cast<uint64_t>(lone_before - lone_crs_.begin()) - 1;
}

std::string_view Text::line_text(uint64_t line) const {
    const uint64_t start = line_start(line);
    return std::string_view(bytes_).substr(start, line_end(line) - start);
}

Position Text::position(uint64_t offset, Encoding encoding) const {
    offset = std::min<uint64_t>(offset, bytes_.size());
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto line = static_cast<uint64_t>(after - line_starts_.begin()) - 1;
    const std::string_view text = bytes_;
    // An offset within the line end stands at the end of the text: in "abc\r\n", offset 4 gives
    // character 3.
    const uint64_t end = std::min(offset, line_end(line));
    uint64_t units = 0;
    // An offset inside a character stands before it.
    for (std::size_t at = line_starts_[line]; at < end;) {
        const Step step = step_at(text, at, encoding);
        if (at + step.bytes > end) break;
        at += step.bytes;
        units += step.units;
    }
    return {line, units};
}

uint64_t Text::offset(const Position& position, Encoding encoding) const {
    if (position.line >= line_starts_.size()) return bytes_.size();
    return line_starts_[position.line] +
           bytes_before(line_text(position.line), position.character, encoding);
}

void Text::replace(const std::optional<Range>& range, std::string_view with, Encoding encoding) {
    if (!range) {
        bytes_.assign(with);
    } else {
        const uint64_t start = offset(range->start, encoding);
        // A range whose end comes before its start becomes an insertion at the start; without the
        // max, the unsigned length would wrap and the rest of the text would be erased. Both
        // offsets are found before the bytes change, while the index still fits them.
        const uint64_t end = std::max(start, offset(range->end, encoding));
        bytes_.replace(start, end - start, with);
    }
    index();
}

}  // namespace explain::lsp
