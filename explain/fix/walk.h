// The lines of a map walked as the tool reads them, row by row and block
// by block, for mend alone: what each line is, and its mending in place
// (walk.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/slips.h"
#include "explain/fix/mend.h"
#include "explain/fix/scan.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::fix::walking {

enum class Role { kOutside, kStructure, kRow };

// Where text after the dimension numbers goes: nowhere (the tool takes it
// for the skipped line), to the line after the dimension line, or past the
// blank lines after it, to the first line with text, which the scan would
// have read as the skipped line.
enum class TextMove { kKept, kNextLine, kPastBlankLines };

// The other readings that a guess names.
constexpr char kEmptiedRow[] =
    "or the line is a row whose characters were deleted, and the map reads to its end with it "
    "as well";

// How a walk mends: where the text goes, whether a guess is made, and
// whether the blank lines before a block are removed or read as rows.
struct WalkOptions {
    TextMove move = TextMove::kKept;
    bool guesses = true;
    bool remove_blank_lines = true;
    // Blank lines read as rows all the same (indexes of lines, sorted).
    std::vector<std::size_t> blank_lines_kept;
    // The blank lines whose removal is a guess, as the map also reads to
    // its end with each taken as a row (sorted).
    std::vector<std::size_t> blank_lines_guessed;
    // The text moved is a guess, and the other reading.
    std::string move_other;
    // The text kept as the skipped line is a guess, as a move passes too
    // with another checksum, and the other reading.
    std::string keep_other;
    // W and H read swapped, and their numbers swapped on their line; the
    // other reading where that is a guess.
    bool swapped = false;
    std::string swap_other;
};

// Walks the lines as the tool reads them, row by row and block by block,
// and mends them in place; it reads on past a row of the wrong length as
// if that row were right, and stops where it cannot tell what a line is.
class Walk {
  public:
    Walk(Mended& mended, WalkOptions options)
        : Walk(mended.before, mended.after, mended.changes, mended.withheld, mended.written,
               std::move(options)) {}
    Walk(const Lines& lines, std::vector<CopyLine>& after, Changes& changes,
         std::vector<Change>& withheld, std::deque<std::string>& written, WalkOptions options)
        : lines_(lines),
          after_(after),
          changes_(changes),
          withheld_(withheld),
          written_(written),
          roles_(lines.size(), Role::kOutside),
          options_(std::move(options)) {}

    // How well the map reads so: whether the walk reached the end of the
    // last layer, then how many rows hold W characters once mended.
    std::pair<bool, uint64_t> fit() const { return {done_, fitting_rows_}; }
    bool text_after() const { return text_after_.has_value(); }
    // Whether the line after the dimension line holds only white space,
    // as a skipped line left for the text would.
    bool blank_after_numbers() const { return blank_after_numbers_; }
    // The map read to the end of its last layer, every row W long once
    // mended, and its checksum as the tool would add it up.
    bool passes() const { return done_ && misfits_ == 0; }
    uint32_t checksum() const { return checksum_; }
    bool square() const { return width_ == height_; }
    // W and H as read, and the line of H: once the numbers are.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    std::size_t height_line() const { return height_line_; }
    // Read to its end, every row W long but some one longer or empty: a
    // character typed too many in each, or each emptied, would let it pass.
    bool passes_but_for_slips_or_emptied_rows() const {
        return done_ && misfits_ == slips_ + empty_rows_;
    }
    // Read to its end, every row W long but some empty.
    bool passes_but_for_emptied_rows() const {
        return done_ && misfits_ == empty_rows_ && empty_rows_ > 0;
    }

    // Whether the dimension line holds text after its numbers: read up to
    // there, and nothing mended.
    bool text_after_numbers();

    void run();

    // Whether the last line, which has no line end, is one that the tool
    // reads and needs a line end: not a row of W + 1 characters, whose last
    // is taken for its line end, nor text after the last layer.
    bool last_needs_end() const;

  private:
    Line& line(std::size_t at) const { return *after_[at]; }

    // Text without the white space around it.
    static std::string trimmed(std::string text) {
        text.erase(0, text.find_first_not_of(" \t\v\f\r"));
        text.erase(text.find_last_not_of(" \t\v\f\r") + 1);
        return text;
    }

    // The first line from `at` on that holds more than white space, as a
    // scan skips to it.
    std::size_t next_text(std::size_t at) const {
        while (at < lines_.size() && all_space(lines_[at].text))
            ++at;
        return at;
    }

    // `at` becomes the line of H, which the skipped line follows.
    bool dimensions(std::size_t& at);

    // W and H swapped, read so and written so, each number's sign and
    // digits in the other's place, the bytes around them kept; false where
    // that is a guess not made, and the walk stops.
    bool swap_numbers(std::size_t width_line, std::size_t width_end, std::size_t height_line,
                      std::size_t& height_end, int32_t& height);

    // The skipped line, where the text after the numbers goes: the line
    // after the dimension line, in place of its white space or after its
    // text. Without such text, the first line with text, as the scan
    // skips to it.
    std::size_t skipped_line(std::size_t dimensions);

    // The H rows of a block from `at`, after any blank lines before its
    // first row, which are removed: where W is not 0 a blank line is never
    // a row.
    std::size_t block(std::size_t at, MapPart part, int32_t layer, const std::string& after);

    // White space after the W characters of a row of ASCII: a row with a
    // byte that is not ASCII (an 'é' of two bytes) may be too long for
    // that, and a blank at its end be a hexagon meant.
    void trim(std::size_t at, int32_t row, MapPart part, const std::string& block);

    // A mend of a row in the reading that a guess took is a guess too.
    void follow_layout(Change& change) const;

    // As the tool adds a row up: the terrain weights, the hexside values
    // (each code taken as a signed byte, less 32), the elevation nothing.
    void add_to_checksum(std::string_view hexagons, MapPart part);

    const Lines& lines_;
    std::vector<CopyLine>& after_;
    Changes& changes_;
    std::vector<Change>& withheld_;
    std::deque<std::string>& written_;
    std::vector<Role> roles_;
    int32_t width_ = -1;
    int32_t height_ = 0;
    std::size_t height_line_ = 0;
    std::optional<std::string> text_after_;
    WalkOptions options_;
    bool blank_after_numbers_ = false;
    bool done_ = false;
    uint64_t fitting_rows_ = 0;
    uint64_t misfits_ = 0;
    uint64_t slips_ = 0;
    uint64_t empty_rows_ = 0;
    uint32_t checksum_ = 0;
    // The line (from 1) of the guess on where the text after the numbers
    // goes, once made; 0 where none is.
    uint64_t layout_guessed_ = 0;
};

}  // namespace explain::fix::walking
