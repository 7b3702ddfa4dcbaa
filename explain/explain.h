// What telmcksum-explain finds out about one map: the tool's verdict, what
// each block adds, and where and why a failing map fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/hint_kind.h"
#include "platform/platform.h"

namespace explain {

// A likely cause, or a warning about a passing map: a stable kind for
// scripts and a sentence for people.
struct Hint {
    HintKind kind;
    std::string text;
    // Where it points in the file, for editors: 0 where nowhere.
    uint64_t line = 0;
    uint64_t column = 0;
};

// A character of passing rows that a map maker is unlikely to have meant:
// in the hex terrain map anything but a terrain letter or a blank, in a
// layer a control byte. A byte that starts valid UTF-8 is taken with the
// bytes of its character.
struct OddCharacter {
    std::string character;
    MapPart part = MapPart::kTerrain;
    uint64_t count = 0;
    // Its first place: line, and column counted in bytes from 1.
    uint64_t line = 0;
    uint64_t column = 0;
    int64_t adds_each = 0;
};

// One block and what it adds to the checksum: W + H (kDimensions), the hex
// terrain map, the elevation map or a layer (kHexside).
struct BlockSum {
    MapPart part = MapPart::kDimensions;
    int32_t layer = 0;  // from 0, for a layer
    bool present = true;
    uint64_t flag_line = 0;  // for a layer
    // The lines of its rows, or of the header to the skipped line for
    // kDimensions; 0 when it has none.
    uint64_t first_line = 0;
    uint64_t last_line = 0;
    uint32_t rows = 0;
    int64_t adds = 0;       // without wrapping around
    int32_t sum_after = 0;  // the 32-bit sum once it is added
    bool wraps = false;     // the 32-bit sum wraps around in it
};

// Where and why a map fails.
struct Failure {
    MapPart section = MapPart::kHeader;
    int32_t layer = 0;  // from 0
    bool has_row = false;
    uint32_t row = 0;  // from 0
    uint64_t line = 0;
    uint64_t offset = 0;
    // Rows measured against W + 1.
    std::optional<uint32_t> expected_length;
    std::optional<uint32_t> found_length;
    // The line as read (up to a NUL), or nothing where the data ended.
    std::optional<std::string> text;
    // Dimension and flag lines: the whole line as the file holds it, and
    // what the scan took of it.
    std::optional<std::string> file_line;
    std::optional<std::string> scanned;
    bool nul = false;  // the line goes on after a NUL
    // Dimension and flag lines: how many numbers the scan stored (-1 at the
    // end of the data), and the flag.
    std::optional<int> numbers;
    std::optional<int32_t> flag;
    std::optional<uint64_t> data_end;
    std::vector<Hint> hints;
};

// The line of each row of a picture's block: one line a row from the
// first, or, once a row is a piece of a longer line, each row's own; so
// that a narrow map of a million rows costs no more than its bytes.
class RowLines {
  public:
    void add(uint64_t line) {
        if (count_ == 0) first_ = line;
        if (lines_.empty() && line != first_ + count_)
            for (uint64_t row = 0; row < count_; ++row)
                lines_.push_back(first_ + row);
        if (!lines_.empty()) lines_.push_back(line);
        ++count_;
    }
    uint64_t operator[](uint64_t row) const { return lines_.empty() ? first_ + row : lines_[row]; }
    uint64_t size() const { return count_; }

  private:
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    std::vector<uint64_t> lines_;
};

// The rows of a block that lies under the hex terrain map's hexagons, the
// elevation map or a present layer: those that passed, no more of them
// than the picture keeps terrain rows, one byte a hexagon.
struct UnderRows {
    MapPart part = MapPart::kElevation;
    int32_t layer = 0;  // from 0, for a layer
    RowLines lines;
    std::vector<unsigned char> cells;

    uint64_t rows() const { return lines.size(); }
    uint64_t width() const { return rows() == 0 ? 0 : cells.size() / rows(); }
};

struct Report {
    std::string path;
    bool found = false;  // the map could be opened
    // The file that holds the map, as the platform opened it: the letter
    // case that the lookup took, in the folder as given.
    std::string map_file;
    // Which file it was read from, where the host tells.
    std::optional<platform::FileIdentity> map_identity;
    bool passes = false;
    int32_t checksum = 0;  // when it passes
    std::string message;   // the tool's message, without its line end
    int return_code = 255;
    // How many numbers the dimension line gave (0 to 2), and W and H.
    int dimension_numbers = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<BlockSum> blocks;  // those read to their end
    int64_t exact_sum = 0;
    bool wrapped = false;
    uint64_t terrain_counts[256] = {};
    std::vector<OddCharacter> odd_characters;  // in the order first met
    // More kinds of them than are told.
    bool odd_characters_left_out = false;
    std::optional<Failure> failure;
    std::vector<Hint> warnings;
    // For the picture: one byte per hex of the terrain rows that passed, and
    // the characters of a failing terrain row.
    std::vector<unsigned char> cells;
    uint32_t cell_rows = 0;
    RowLines cell_lines;
    // Terrain rows that passed but are not kept: the picture is full.
    uint64_t rows_left_out = 0;
    std::optional<std::string> failing_terrain_row;
    // The terrain rows that the file holds after a failing one, as read on
    // past the failure (each line up to its line end or a NUL), while the
    // picture has room.
    std::vector<std::string> rows_past_failure;
    RowLines lines_past_failure;
    // What lies under each kept terrain row: the elevation map, then each
    // present layer, in the order read.
    std::vector<UnderRows> under;
};

// So many kinds of odd character are told, so that a map of random bytes
// gives a report of bounded size.
constexpr std::size_t kMostOddCharacters = 64;

struct MapSource {
    const char* folder;  // null: the current folder
    const char* name;
    // The name exactly as it is spelt (a file that a user named), or found
    // as the tool finds MAIN.MAP.
    bool exact;
};

// Reads the map once through the tool's own checksum. `most_cells` is how
// many terrain characters to keep for a picture, in whole rows.
Report explain_map(const std::string& path, const MapSource& source, uint64_t most_cells);

// The tool's message without its line end.
std::string message_of(Message message);

}  // namespace explain
