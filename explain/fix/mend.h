// A copy of a map with its mechanical mistakes mended: those an editor
// makes unasked (UTF-16, a UTF-8 mark, lone CRs for line ends, white space
// after a row, no line end after the last line, a blank line before a
// block) and text typed after the dimension numbers. No character that the
// checksum counts is changed, added or removed. A mend is certain where no
// other mend of the kinds known here, nor a character typed too many (an
// insert slip), lets the map pass with another checksum; otherwise it is a
// guess, made only where asked for, with the other reading named. Whatever
// else is wrong is left for the maker.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace explain::fix {

struct Change {
    Change(uint64_t at, std::string said) : line(at), what(std::move(said)) {}
    uint64_t line;  // from 1, as an editor counts the lines of the map
    std::string what;
    // A guess: the reading that the map may as well have been meant with.
    bool certain = true;
    std::string other;
};

// A line of the map: its text and its line end as the file holds it
// ("\n", "\r\n", "\r" or nothing), in the bytes of the map or of its
// mends, so that a large map is not held line by line once more.
struct Line {
    std::string_view text;
    std::string_view end;
    friend bool operator==(const Line& one, const Line& two) {
        return one.text == two.text && one.end == two.end;
    }
};

// Views into the map mended and into itself: neither copied nor moved.
struct Mended {
    Mended() = default;
    Mended(const Mended&) = delete;
    Mended& operator=(const Mended&) = delete;

    // In the order of their lines; none where there is nothing to mend.
    std::vector<Change> changes;
    // The guesses that were not made, as they were not asked for: the map
    // keeps those mistakes.
    std::vector<Change> withheld;
    // Where the text after the numbers goes is a guess: the map passes
    // after any mend only in the reading that guess takes.
    bool reading_guessed = false;
    // What the copy is made of, a line for a line: the map's lines (read
    // as text where it is UTF-16) and each as the copy holds it, or nothing
    // where it was removed; then the bytes from an end-of-file mark on, as
    // they are.
    std::vector<Line> before;
    std::vector<std::optional<Line>> after;
    std::string_view tail;
    // The change that the lines do not show (UTF-16 read as text), or none.
    std::optional<Change> encoding;
    // The map as text where it is UTF-16, and the lines that mends wrote.
    std::string text;
    std::deque<std::string> written;
};

// `map` must outlive the result. `passes`: the tool passes the map as it
// stands, which keeps its checksum: of such a map only a UTF-8 mark before
// a header line that is read whole is mended. `guesses`: a guess is made,
// not only told.
void mend(std::string_view map, bool passes, bool guesses, Mended& mended);

// Whether every change made is certain.
bool all_certain(const Mended& mended);

// Writes the copy: false where a write failed.
bool write_copy(std::FILE* out, const Mended& mended);
// The copy's bytes, held whole.
std::string copy_of(const Mended& mended);

// The changes as a unified diff of `before` and `after`, each line shown
// with its line end as escapes ("wfo \n"), as the report shows a line.
std::string unified_diff(const Mended& mended, const std::string& from, const std::string& to);

}  // namespace explain::fix
