// A copy of a map with its mechanical mistakes mended: those an editor
// makes unasked (UTF-16, a UTF-8 mark, lone CRs for line ends, white space
// after a row, no line end after the last line, a blank line before a
// block) and text typed after the dimension numbers. No character that the
// checksum counts is changed, added or removed, so that the copy means
// what the maker wrote; whatever else is wrong is left for the maker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace explain::fix {

struct Change {
    uint64_t line;  // from 1, as an editor counts the lines of the map
    std::string what;
};

// A line of the map: its text and its line end as the file holds it
// ("\n", "\r\n", "\r" or nothing).
struct Line {
    std::string text;
    std::string end;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Mended {
    std::string bytes;  // the copy
    // In the order of their lines; none where there is nothing to mend.
    std::vector<Change> changes;
    // What the copy was made from, a line for a line: the map's lines (read
    // as text where it is UTF-16) and each as the copy holds it, or nothing
    // where it was removed. The bytes from an end-of-file mark on are kept
    // as they are, in neither.
    std::vector<Line> before;
    std::vector<std::optional<Line>> after;
    // The change that the lines do not show (UTF-16 read as text), or none.
    std::optional<Change> encoding;
};

// `passes`: the tool passes the map as it stands, so that nothing it reads
// may move.
Mended mend(std::string_view map, bool passes);

// The changes as a unified diff of `before` and `after`, each line shown
// with its line end as escapes ("wfo \n"), as the report shows a line.
std::string unified_diff(const Mended& mended, const std::string& from, const std::string& to);

}  // namespace explain::fix
