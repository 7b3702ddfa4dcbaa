// What telmcksum-explain finds out about one map: the tool's verdict, what
// each block adds, and where and why a failing map fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/model/hint_kind.h"
#include "explain/model/picture_data.h"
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
    // A row's: the line of its block's first row, as read (a line longer
    // than a read takes is more than one row).
    uint64_t block_first_line = 0;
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

// Where one part of the map lies, as the run read it (never the reading
// on past a failure): lines as the tool counts them (ended by LF) from 1,
// byte offsets in the file from 0, `end` one past the part's last byte.
// kHeader and kSkipped: the line read, its line end included. kDimensions:
// the numbers, from the first's first character to the last's last, a place
// for each line that holds one (W and H may stand on two). kFlag: a layer's
// flag line, from its number to its line end, once the flag is accepted.
// kTerrain, kElevation and kHexside: a block's rows as read, up to and with
// the row it fails in; `rows` counts them (a line longer than a read holds
// more than one).
struct Place {
    MapPart part = MapPart::kHeader;
    int32_t layer = 0;  // from 0, for a flag line or a layer's rows
    uint64_t first_line = 0;
    uint64_t last_line = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
    uint32_t rows = 0;
};

// A failure found by reading on past the first as if each failure before
// it were mended. Where the reading is out of step from some line on (a row
// missing or one too many, a flag of 1 without its rows, W and H swapped),
// one entry stands for everything after that line and says so: the rows
// there are not judged one by one.
struct FurtherFailure {
    uint32_t number = 2;  // the first failure is number 1
    std::string message;  // the tool's, had this been the first failure
    Failure failure;
    struct Shift {
        uint64_t line = 0;  // where the reading goes out of step
        std::string text;
    };
    std::optional<Shift> shift;
};

// So many failures after the first are told at most; the reading on stops
// at the next one.
constexpr uint32_t kMostFurtherFailures = 50;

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
    // Where each part read lies, in the order read.
    std::vector<Place> layout;
    int64_t exact_sum = 0;
    bool wrapped = false;
    uint64_t terrain_counts[256] = {};
    std::vector<OddCharacter> odd_characters;  // in the order first met
    // More kinds of them than are told.
    bool odd_characters_left_out = false;
    std::optional<Failure> failure;
    // After the first failure, in the order read.
    std::vector<FurtherFailure> more_failures;
    // More fail than kMostFurtherFailures: the reading on stopped there.
    bool more_failures_cut = false;
    // Where no map was found: why, as the hints of a failure give it.
    std::vector<Hint> not_found_hints;
    std::vector<Hint> warnings;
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

// A map's report, and what its picture needs where one is asked for.
struct Explained {
    Report report;
    std::optional<PictureData> picture;
};

}  // namespace explain
