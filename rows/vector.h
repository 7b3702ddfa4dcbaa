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

// What one row adds on top of the values that the vectors sum over its
// bytes, the `line_end_length` bytes of its line end among them (none, LF,
// or CR and LF): a hexside byte is summed as its code XOR 0x80, the signed
// byte plus 128, where its value is the signed byte minus 32; a line end
// weighs nothing as terrain.
template <RowKind kKind>
uint32_t row_correction(int32_t width, int32_t line_end_length) {
    if constexpr (kKind != RowKind::kHexside) return 0;
    const uint32_t line_end =
        (line_end_length >= 1 ? '\n' ^ 0x80u : 0u) + (line_end_length == 2 ? '\r' ^ 0x80u : 0u);
    return 0u - (160u * static_cast<uint32_t>(width) + line_end);
}

// Takes plain rows one at a time as RowForm::take_plain_rows says: for
// each row, its whole chunks and its last chunk, which is loaded whole and
// masked. Every line stop lies below the end-of-file mark, so the quick
// test keeps the row's least byte alone, and only a row with a byte no
// higher than the mark (a tab, say) gets the exact test. A row's sum joins
// the total once the row has proved plain. Where kUpToPast, it stops at
// the first row that starts at or after `past`; the wide rows' loop goes
// without that test, which cost them 7 % to 13 % at W = 254. *stopped
// tells whether a row that is not plain, or not wholly before `end`, ended
// the run.
template <class V, RowKind kKind, bool kUpToPast>
uint32_t take_rows_one_at_a_time(const unsigned char** from, const unsigned char* end,
                                 const unsigned char* past, int32_t width, uint32_t most,
                                 uint32_t* sum, bool* stopped) {
    using Vector = typename V::Vector;
    constexpr int32_t kLanes = V::kLanes;
    static_assert(kLanes <= static_cast<int32_t>(kWidestLoad), "the room behind the block");
    const int32_t whole_chunks = width / kLanes;
    const int32_t last_chunk = width % kLanes;
    const Vector last_mask = V::first_bytes(last_chunk);
    // The bytes past the row count as 0xFF for the least byte.
    const Vector past_row = V::flip(last_mask);
    const unsigned char* row = *from;
    Vector total = V::zero();
    uint32_t taken = 0;
    *stopped = true;
    while (taken < most && end - row > width) {
        if (kUpToPast && row >= past) {
            *stopped = false;
            break;
        }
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
    if (taken == most) *stopped = false;
    // The line ends are masked off.
    *sum += V::low_32_bits_of_sum(total) + row_correction<kKind>(width, 0) * taken;
    *from = row;
    return taken;
}

// The narrow rows are read in steps of this many bytes, several rows a
// step, whatever the vector width.
constexpr int32_t kNarrowStep = 64;
static_assert(kNarrowStep % static_cast<int32_t>(kWidestLoad) == 0, "whole vectors a step");

// Rows of at most this many bytes with their line end take the narrow path.
// Against the rows one at a time with AVX2 on 512 MB maps: 11 % faster at
// W = 80, 2 % at W = 120, even at W = 128 and 8 % slower at W = 254.
constexpr int32_t kMostNarrowStride = 128;

// In the pattern of a step, every byte of a row above the end-of-file mark
// reads as this once clamped to it; a line end reads as itself.
constexpr unsigned char kAboveMark = kEndOfFileMark + 1;

// The bytes of a run of rows of `stride` bytes, clamped to kAboveMark, as
// they are where every row is plain and free of bytes no higher than the
// mark: the step that starts `phase` bytes into a row finds its pattern at
// `phase`.
struct NarrowPattern {
    int32_t stride = 0;
    unsigned char of[kMostNarrowStride + kNarrowStep];

    void make(int32_t width, int32_t line_end_length) {
        stride = width + line_end_length;
        int32_t at_in_row = 0;
        for (unsigned char& byte : of) {
            byte = at_in_row < width ? kAboveMark : at_in_row == stride - 1 ? '\n' : '\r';
            if (++at_in_row == stride) at_in_row = 0;
        }
    }
};

// The values of `count` bytes, count below kMostNarrowStride.
template <class V, RowKind kKind>
uint32_t value_of_bytes(const unsigned char* bytes, int32_t count) {
    typename V::Vector sum = V::zero();
    for (; count >= V::kLanes; count -= V::kLanes, bytes += V::kLanes)
        sum = V::add(sum, V::add_byte_sum(V::zero(), V::template values<kKind>(V::load(bytes))));
    if (count != 0)
        sum = V::add(sum,
                     V::add_byte_sum(V::zero(), V::both(V::template values<kKind>(V::load(bytes)),
                                                        V::first_bytes(count))));
    return V::low_32_bits_of_sum(sum);
}

// The end of the step at `at`, or `end` where that comes first.
inline const unsigned char* step_past(const unsigned char* at, const unsigned char* end) {
    return end - at > kNarrowStep ? at + kNarrowStep : end;
}

// Takes narrow plain rows, all of one line end, several a step: the step's
// bytes clamped to kAboveMark must equal the pattern, so one compare finds
// every line end of the step and checks its place; the values of all the
// step's bytes are summed across the rows' boundaries. Stops at the first
// step that differs, where a row may be no plain one, or may merely hold a
// byte no higher than the mark, or end otherwise; the rows from there are
// taken one at a time. Rows in steps that matched are whole and plain; the
// bytes of the row that the last of them cut are taken off the sum. *past
// is where the rows should be taken one at a time up to.
template <class V, RowKind kKind>
uint32_t take_narrow_rows(const unsigned char** from, const unsigned char* end, int32_t width,
                          uint32_t most, NarrowPattern* pattern, uint32_t* sum,
                          const unsigned char** past) {
    using Vector = typename V::Vector;
    constexpr int32_t kVectors = kNarrowStep / V::kLanes;
    const unsigned char* row = *from;
    *past = step_past(row, end);
    if (end - row <= width) return 0;
    const unsigned char* first_after = after_line_end(row + width, end);
    if (first_after == nullptr) return 0;
    const int32_t stride = static_cast<int32_t>(first_after - row);
    // The rows in reach, all wholly before `end`.
    const size_t rows_before_end = static_cast<size_t>((end - row) / stride);
    const size_t reach = rows_before_end < most ? rows_before_end : most;
    const size_t reach_bytes = reach * static_cast<size_t>(stride);
    if (reach_bytes < 2 * static_cast<size_t>(kNarrowStep)) return 0;
    if (pattern->stride != stride) pattern->make(width, stride - width);
    const unsigned char* const limit = row + reach_bytes;
    const int32_t phase_step = kNarrowStep % stride;
    const Vector above_mark = V::splat(kAboveMark);
    const unsigned char* at = row;
    int32_t phase = 0;
    Vector total = V::zero();
    while (limit - at >= kNarrowStep) {
        Vector same = V::ones();
        Vector step_sum = V::zero();
        for (int32_t i = 0; i < kVectors; ++i) {
            const Vector loaded = V::load(at + i * V::kLanes);
            same = V::both(same, V::equal(V::least(loaded, above_mark),
                                          V::load(pattern->of + phase + i * V::kLanes)));
            if constexpr (kKind != RowKind::kElevation)
                step_sum = V::add_byte_sum(step_sum, V::template values<kKind>(loaded));
        }
        if (V::any(V::flip(same))) break;
        total = V::add(total, step_sum);
        at += kNarrowStep;
        phase += phase_step;
        if (phase >= stride) phase -= stride;
    }
    const unsigned char* const cut_row = at - phase;
    const uint32_t taken = static_cast<uint32_t>((cut_row - row) / stride);
    if constexpr (kKind != RowKind::kElevation)
        *sum += V::low_32_bits_of_sum(total) - value_of_bytes<V, kKind>(cut_row, phase) +
                row_correction<kKind>(width, stride - width) * taken;
    *from = cut_row;
    *past = step_past(at, end);
    return taken;
}

// Takes plain rows as RowForm::take_plain_rows says, with the vectors of
// `V`: narrow rows several a step where they allow, every other row one at
// a time.
template <class V, RowKind kKind>
uint32_t take_rows(const unsigned char* bytes, const unsigned char* end, int32_t width,
                   uint32_t most, uint32_t* sum, const unsigned char** next) {
    const unsigned char* row = bytes;
    uint32_t taken = 0;
    uint32_t added = 0;
    bool stopped = false;
    if (width + 2 > kMostNarrowStride) {
        taken =
            take_rows_one_at_a_time<V, kKind, false>(&row, end, end, width, most, &added, &stopped);
    } else {
        NarrowPattern pattern;
        while (taken < most && !stopped) {
            const unsigned char* past;
            taken +=
                take_narrow_rows<V, kKind>(&row, end, width, most - taken, &pattern, &added, &past);
            taken += take_rows_one_at_a_time<V, kKind, true>(&row, end, past, width, most - taken,
                                                             &added, &stopped);
        }
    }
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
