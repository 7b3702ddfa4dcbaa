// What a run of plain rows holds, as the checksum takes them in place: W
// characters free of LF, CR, NUL and the end-of-file mark, then LF or CR
// LF, row after row (see rows::RowForm).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "explain/run/tally.h"
#include "rows/rows.h"

namespace explain {

struct PlainRun {
    const unsigned char* bytes;
    std::size_t size;
    uint32_t count;  // rows
    uint32_t cells;  // W, the characters of each row

    // The CRs of CR LF line ends.
    uint64_t carriage_returns() const { return size - static_cast<uint64_t>(count) * (cells + 1); }
    uint64_t line_ends() const { return count + carriage_returns(); }

    // Calls `visit(cells, index)` for each row, until it returns false.
    template <class Visit>
    void for_each_row(Visit visit) const {
        const auto* text = reinterpret_cast<const char*>(bytes);
        // Rows all ending in LF lie one stride apart: no look at each line
        // end.
        if (carriage_returns() == 0) {
            for (uint32_t i = 0; i < count; ++i, text += cells + 1)
                if (!visit(std::string_view(text, cells), i)) return;
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!visit(std::string_view(text, cells), i)) return;
            text += cells;
            text += *text == '\r' ? 2 : 1;
        }
    }
};

rows::RowKind row_kind_of(MapPart section);

// What the rows add together without wrapping, given what they added
// wrapped.
int64_t exact_sum(const PlainRun& run, rows::RowKind kind, uint32_t added);

// The index of the first row that looks like a flag line.
std::optional<uint32_t> first_flag_like_row(const PlainRun& run);

// The terrain letters, in the order of rows::kTerrainLetters.
struct LetterCodes {
    unsigned char of[kTalliedLetters];
};
extern const LetterCodes kLetterCodes;

// Sets counts[k] to how many of the run's characters are letter k; whether
// every character is a terrain letter.
bool count_terrain_letters(const PlainRun& run, uint64_t (&counts)[kTalliedLetters]);

}  // namespace explain
