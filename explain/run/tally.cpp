// The counts a vector of 16 bytes at a time, in the compiler's generic
// vectors: the target's own where it has them (SSE2, NEON, simd128), else
// lane by lane, which is why a build whose rows run plainly counts plainly
// too. The companion on a 200 MB map of W = 254 takes 28 ms with them, 62
// ms with the plain twins (the tool 15 ms).
#include "explain/run/tally.h"

#include <algorithm>
#include <cstring>

#include "rows/rows.h"

namespace explain {

namespace {

using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLaneCount = sizeof(Lanes);
// A lane counts to 255 before it wraps: so many loads, then the lanes are
// added up.
constexpr std::size_t kMostLoads = 255;

// No vector is passed or returned by value: where the target has no
// vector registers (i686 without SSE), that would change the calling
// convention, and the compiler warns.
uint64_t lane_total(const Lanes& lanes) {
    uint64_t total = 0;
    for (std::size_t i = 0; i < kLaneCount; ++i)
        total += lanes[i];
    return total;
}

// Counts with `add_hits(lanes, sums)`, which takes 1 from sums[k] in each
// lane that counter k counts, over the whole vectors of the bytes; the
// bytes counted.
template <std::size_t kCounters, class AddHits>
std::size_t count_by_vectors(const unsigned char* bytes, std::size_t size, AddHits add_hits,
                             uint64_t (&counts)[kCounters]) {
    std::size_t done = 0;
    while (size - done >= kLaneCount) {
        Lanes sums[kCounters] = {};
        const std::size_t loads = std::min((size - done) / kLaneCount, kMostLoads);
        for (std::size_t load_index = 0; load_index < loads; ++load_index) {
            Lanes lanes;
            std::memcpy(&lanes, bytes + done, sizeof lanes);
            add_hits(lanes, sums);
            done += kLaneCount;
        }
        for (std::size_t k = 0; k < kCounters; ++k)
            counts[k] += lane_total(sums[k]);
    }
    return done;
}

// Unchosen until first asked: the row form is chosen at its first use.
enum class Choice { kUnchosen, kVectors, kPlain } choice = Choice::kUnchosen;

}  // namespace

void count_letters_plainly(const unsigned char* bytes, std::size_t size,
                           const unsigned char (&letters)[kTalliedLetters],
                           uint64_t (&counts)[kTalliedLetters]) {
    // Each byte's counter from a table: one look-up a byte, not one
    // comparison a letter (the companion on a 200 MB map of W = 254 with
    // these twins: 62 ms, against 278 with a comparison a letter).
    unsigned char counter_of[256] = {};
    for (std::size_t k = 0; k < kTalliedLetters; ++k)
        counter_of[letters[k]] = static_cast<unsigned char>(k + 1);
    uint64_t tallies[kTalliedLetters + 1] = {};
    for (std::size_t i = 0; i < size; ++i)
        ++tallies[counter_of[bytes[i]]];
    for (std::size_t k = 0; k < kTalliedLetters; ++k)
        counts[k] += tallies[k + 1];
}

void count_letters(const unsigned char* bytes, std::size_t size,
                   const unsigned char (&letters)[kTalliedLetters],
                   uint64_t (&counts)[kTalliedLetters]) {
    if (!tally_by_vectors()) return count_letters_plainly(bytes, size, letters, counts);
    Lanes each[kTalliedLetters];
    for (std::size_t k = 0; k < kTalliedLetters; ++k)
        each[k] = Lanes{} + letters[k];
    const std::size_t done = count_by_vectors(
        bytes, size,
        [&](const Lanes& lanes, Lanes(&sums)[kTalliedLetters]) {
            for (std::size_t k = 0; k < kTalliedLetters; ++k)
                sums[k] -= (Lanes)(lanes == each[k]);
        },
        counts);
    count_letters_plainly(bytes + done, size - done, letters, counts);
}

uint64_t count_control_bytes_plainly(const unsigned char* bytes, std::size_t size) {
    uint64_t count = 0;
    for (std::size_t i = 0; i < size; ++i)
        count += is_control_byte(bytes[i]);
    return count;
}

uint64_t count_control_bytes(const unsigned char* bytes, std::size_t size) {
    if (!tally_by_vectors()) return count_control_bytes_plainly(bytes, size);
    const Lanes space = Lanes{} + 0x20;
    const Lanes del = Lanes{} + 0x7F;
    uint64_t counts[1] = {};
    const std::size_t done = count_by_vectors(
        bytes, size,
        [&](const Lanes& lanes, Lanes(&sums)[1]) {
            sums[0] -= (Lanes)((lanes < space) | (lanes == del));
        },
        counts);
    return counts[0] + count_control_bytes_plainly(bytes + done, size - done);
}

bool tally_by_vectors() {
    if (choice == Choice::kUnchosen)
        choice = &rows::row_form() != &rows::kPlainRows ? Choice::kVectors : Choice::kPlain;
    return choice == Choice::kVectors;
}

void set_tally_by_vectors(bool by_vectors) {
    choice = by_vectors ? Choice::kVectors : Choice::kPlain;
}

}  // namespace explain
