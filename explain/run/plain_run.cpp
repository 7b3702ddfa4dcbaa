#include "explain/run/plain_run.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "explain/run/record.h"

namespace explain {

namespace {

constexpr LetterCodes make_letter_codes() {
    static_assert(sizeof rows::kTerrainLetters / sizeof rows::kTerrainLetters[0] == kTalliedLetters,
                  "one counter for each terrain letter");
    LetterCodes codes{};
    for (std::size_t k = 0; k < kTalliedLetters; ++k)
        codes.of[k] = rows::kTerrainLetters[k].code;
    return codes;
}

// What one character of a row of each kind adds at least and at most.
struct ValueBounds {
    int64_t least = 0;
    int64_t most = 0;
};

ValueBounds value_bounds(rows::RowKind kind) {
    static const std::array<ValueBounds, 3> kBounds = [] {
        std::array<ValueBounds, 3> bounds;
        for (const rows::RowKind each :
             {rows::RowKind::kTerrain, rows::RowKind::kElevation, rows::RowKind::kHexside}) {
            ValueBounds& of = bounds[static_cast<std::size_t>(each)];
            of = {INT32_MAX, INT32_MIN};
            for (unsigned byte = 0; byte < 256; ++byte) {
                const auto character = static_cast<unsigned char>(byte);
                const int64_t adds = static_cast<int32_t>(rows::row_value(&character, 1, each));
                of.least = std::min(of.least, adds);
                of.most = std::max(of.most, adds);
            }
        }
        return bounds;
    }();
    return kBounds[static_cast<std::size_t>(kind)];
}

}  // namespace

const LetterCodes kLetterCodes = make_letter_codes();

rows::RowKind row_kind_of(MapPart section) {
    return section == MapPart::kTerrain     ? rows::RowKind::kTerrain
           : section == MapPart::kElevation ? rows::RowKind::kElevation
                                            : rows::RowKind::kHexside;
}

// The one value in the range that the rows' characters allow that wraps to
// `added`, where that range holds fewer than 2^32 values (it does for any
// run within one read block); else counted row by row.
int64_t exact_sum(const PlainRun& run, rows::RowKind kind, uint32_t added) {
    const ValueBounds bounds = value_bounds(kind);
    const int64_t characters = static_cast<int64_t>(run.count) * run.cells;
    const int64_t least = bounds.least * characters;
    if ((bounds.most - bounds.least) * characters <= int64_t{UINT32_MAX})
        return least + static_cast<uint32_t>(added - static_cast<uint32_t>(least));
    int64_t sum = 0;
    run.for_each_row([&](std::string_view text, uint32_t) {
        sum += static_cast<int32_t>(
            rows::row_value(reinterpret_cast<const unsigned char*>(text.data()), run.cells, kind));
        return true;
    });
    return sum;
}

std::optional<uint32_t> first_flag_like_row(const PlainRun& run) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::optional<uint32_t> found;
    run.for_each_row([&](std::string_view cells, uint32_t row) {
        // A flag line holds one character that is not blank, so most rows
        // end the look at their first two characters (with the stride of
        // for_each_row, a 200 MB map of W = 20 in 48 ms, not 68).
        const bool may_be = cells.size() < 2 || blank(cells[0]) || blank(cells[1]);
        if (may_be && looks_like_flag_line(cells)) found = row;
        return !found;
    });
    return found;
}

bool count_terrain_letters(const PlainRun& run, uint64_t (&counts)[kTalliedLetters]) {
    std::fill(std::begin(counts), std::end(counts), 0);
    count_letters(run.bytes, run.size, kLetterCodes.of, counts);
    uint64_t all = 0;
    for (const uint64_t count : counts)
        all += count;
    // The line ends are no letters: every character is one when they
    // number W a row.
    return all == static_cast<uint64_t>(run.count) * run.cells;
}

}  // namespace explain
