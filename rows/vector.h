// The row work on vectors, written once for any vector width. Each file that
// includes this is compiled for its own instruction set (see
// CMakeLists.txt), so everything here has internal linkage: no function
// compiled for one set may stand in for another's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rows/rows.h"

namespace rows {
namespace {

// The low-nibble table of a 16-entry byte shuffle that maps each letter of
// the column 0xN_ to its weight.
struct NibbleTable {
    uint8_t of[16];
};

constexpr NibbleTable weights_of_column(unsigned column) {
    NibbleTable table{};
    for (TerrainLetter letter : kTerrainLetters)
        if (letter.code >> 4 == column) table.of[letter.code & 15] = letter.weight;
    return table;
}

// The shuffle forms find a terrain weight in the columns 0x6_ and 0x7_ and
// test the blank apart; every letter must stand there.
constexpr bool letters_fit_the_columns() {
    for (TerrainLetter letter : kTerrainLetters)
        if (letter.code != ' ' && letter.code >> 4 != 6 && letter.code >> 4 != 7) return false;
    return true;
}
static_assert(letters_fit_the_columns());

constexpr uint8_t kBlankWeight = kTerrainWeights.of[static_cast<unsigned char>(' ')];

// The quick test keeps a row's least byte: every line stop lies below the
// end-of-file mark.
static_assert('\0' < kEndOfFileMark && '\n' < kEndOfFileMark && '\r' < kEndOfFileMark);

// Whether the row's first `width` bytes hold a line stop or the end-of-file
// mark: the exact test, for the rows that the quick one cannot clear.
template <class V>
bool holds_stop(const unsigned char* row, int32_t width, typename V::Vector last_mask) {
    using Vector = typename V::Vector;
    const int32_t whole_chunks = width / V::kLanes;
    Vector stops = V::zero();
    const unsigned char* chunk = row;
    for (int32_t i = 0; i < whole_chunks; ++i, chunk += V::kLanes)
        stops = V::either(stops, V::stops_or_mark(V::load(chunk)));
    if (width % V::kLanes != 0)
        stops = V::either(stops, V::both(V::stops_or_mark(V::load(chunk)), last_mask));
    return V::any(stops);
}

// Takes plain rows as RowForm::take_plain_rows says, with the vectors of
// `V`: for each row, its whole chunks and its last chunk, which is loaded
// whole and masked. Every line stop lies below the end-of-file mark, so
// the quick test keeps the row's least byte alone, and only a row with a
// byte no higher than the mark (a tab, say) gets the exact test. A row's sum joins
// the total once the row has proved plain.
template <class V, RowKind kKind>
uint32_t take_rows(const unsigned char* bytes, const unsigned char* end, int32_t width,
                   uint32_t most, uint32_t* sum, const unsigned char** next) {
    using Vector = typename V::Vector;
    constexpr int32_t kLanes = V::kLanes;
    static_assert(kLanes <= static_cast<int32_t>(kWidestLoad), "the room behind the block");
    const int32_t whole_chunks = width / kLanes;
    const int32_t last_chunk = width % kLanes;
    const Vector last_mask = V::first_bytes(last_chunk);
    // The bytes past the row count as 0xFF for the least byte.
    const Vector past_row = V::flip(last_mask);
    const unsigned char* row = bytes;
    Vector total = V::zero();
    uint32_t taken = 0;
    while (taken < most && end - row > width) {
        Vector least = V::ones();
        Vector row_sum = V::zero();
        const unsigned char* chunk = row;
        for (int32_t i = 0; i < whole_chunks; ++i, chunk += kLanes) {
            const Vector loaded = V::load(chunk);
            least = V::least(least, loaded);
            if constexpr (kKind != RowKind::kElevation)
                row_sum = V::add_byte_sum(row_sum, V::template values<kKind>(loaded));
        }
        if (last_chunk != 0) {
            // Ends at most kLanes - 2 bytes past `end`, in the room behind
            // the block: the row's byte `width` lies before `end`.
            const Vector loaded = V::load(chunk);
            least = V::least(least, V::either(loaded, past_row));
            if constexpr (kKind != RowKind::kElevation)
                row_sum =
                    V::add_byte_sum(row_sum, V::both(V::template values<kKind>(loaded), last_mask));
        }
        if (V::any_at_most_mark(least) && holds_stop<V>(row, width, last_mask)) break;
        const unsigned char* after = after_line_end(row + width, end);
        if (after == nullptr) break;
        total = V::add(total, row_sum);
        row = after;
        ++taken;
    }
    uint32_t added = V::low_32_bits_of_sum(total);
    // A hexside byte is summed as its code XOR 0x80, the signed byte plus
    // 128; its value is the signed byte minus 32.
    if constexpr (kKind == RowKind::kHexside) added -= 160u * static_cast<uint32_t>(width) * taken;
    *sum += added;
    *next = row;
    return taken;
}

template <class V>
uint32_t take_plain_rows(const unsigned char* bytes, const unsigned char* end, int32_t width,
                         uint32_t most, RowKind kind, uint32_t* sum, const unsigned char** next) {
    switch (kind) {
        case RowKind::kTerrain:
            return take_rows<V, RowKind::kTerrain>(bytes, end, width, most, sum, next);
        case RowKind::kHexside:
            return take_rows<V, RowKind::kHexside>(bytes, end, width, most, sum, next);
        case RowKind::kElevation:
            break;
    }
    return take_rows<V, RowKind::kElevation>(bytes, end, width, most, sum, next);
}

}  // namespace
}  // namespace rows
