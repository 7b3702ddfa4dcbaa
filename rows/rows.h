// The row rule of the checksum, what a row adds, and its forms: whole rows
// of the map taken where they lie in the read buffer. Most rows of a map are
// plain: W bytes free of LF, CR, NUL and the end-of-file mark, then LF or
// CR LF. For such a row a line read, strlen and the length test give
// nothing that the bytes themselves do not, so the checksum takes runs of
// them in place and reads only the others line by line. The plain loops
// serve every CPU; each instruction set's folder adds its vector forms, and
// one chooser picks among them.
#pragma once

#include <stdint.h>

namespace rows {

enum class RowKind { kTerrain, kElevation, kHexside };

// The data end at the first end-of-file mark.
constexpr unsigned char kEndOfFileMark = 0x1A;

// A line read takes 255 characters with the line end, so no wider row can
// pass.
constexpr int32_t kMaxRowWidth = 254;

// The widest load of the row work, and so the room behind the read block:
// the last chunk of a row is loaded whole, and the bytes past the row
// masked off.
constexpr unsigned kWidestLoad = 32;

struct TerrainLetter {
    unsigned char code;
    uint8_t weight;
};

// Lower case only: "W" weighs nothing.
constexpr TerrainLetter kTerrainLetters[] = {{' ', 1}, {'w', 2}, {'f', 3}, {'o', 4},
                                             {'s', 5}, {'t', 6}, {'d', 7}, {'r', 8}};

struct TerrainWeights {
    uint8_t of[256];
};

constexpr TerrainWeights make_terrain_weights() {
    TerrainWeights weights{};
    for (TerrainLetter letter : kTerrainLetters)
        weights.of[letter.code] = letter.weight;
    return weights;
}

constexpr TerrainWeights kTerrainWeights = make_terrain_weights();

// Internal linkage: the vector forms include this in files compiled for
// other instruction sets.
namespace {

// Where the row whose line end should stand at `at` ends: after its LF, or
// after its CR and LF; null when neither stands there before `end`.
inline const unsigned char* after_line_end(const unsigned char* at, const unsigned char* end) {
    if (at < end && *at == '\n') return at + 1;
    if (end - at >= 2 && at[0] == '\r' && at[1] == '\n') return at + 2;
    return nullptr;
}

}  // namespace

// One form of the row work: the plain loops, or vectors of some width.
struct RowForm {
    const char* name;
    // Takes up to `most` plain rows of `width` (0 to 254) characters from
    // [bytes, end): a row is plain when its byte `width` is LF, or CR and
    // then LF, and its first `width` bytes hold no LF, CR, NUL or end-of-
    // file mark (the bytes may run past the mark). Adds what
    // each row adds to *sum and returns the count taken; *next is the byte
    // after the last of them. Stops at the first row that is not plain or
    // not wholly before `end`. May load up to kWidestLoad bytes past `end`.
    uint32_t (*take_plain_rows)(const unsigned char* bytes, const unsigned char* end, int32_t width,
                                uint32_t most, RowKind kind, uint32_t* sum,
                                const unsigned char** next);
};

// The plain loops, which every build has and the DOS build runs alone.
extern const RowForm kPlainRows;

// The forms of this build that this CPU runs, widest first, ending with
// kPlainRows and null.
const RowForm* const* row_forms();

// The vector forms of the target's instruction set that this CPU runs,
// widest first, at most `room` of them: the count. Each instruction set's
// folder defines it (rows/x86, rows/arm), and a build without vectors
// defines it in rows/no_vectors.cpp; only the chooser calls it.
unsigned vector_forms(const RowForm** forms, unsigned room);

// vector_forms for an instruction set whose one vector form every CPU of
// it runs (NEON on AArch64, simd128 in a module that validated).
inline unsigned only_vector_form(const RowForm& form, const RowForm** forms, unsigned room) {
    if (room == 0) return 0;
    forms[0] = &form;
    return 1;
}

// The form in use: the widest that the CPU runs, unless one was chosen.
const RowForm& row_form();
void use_row_form(const RowForm& form);

// What the first `width` characters of a row add, one at a time.
uint32_t row_value(const unsigned char* row, int32_t width, RowKind kind);

}  // namespace rows
