// The row work in 32-byte vectors with AVX2: the SSSE3 form at twice the
// width (the byte shuffle works in each 16-byte half, so every table is
// there twice). Compiled with -mavx2, and run only where the CPU has
// it (see forms.cpp).
#include <immintrin.h>

#include "rows/vector.h"

namespace rows {

namespace {

// Supplies the vector operations that the row templates of rows/vector.h are written against, for
// 32 bytes at a time. Bytes are loaded, turned into values and summed into four 64-bit lanes,
// while byte masks tell whether a row holds a stop. The lanes are folded to 32 bits only once a
// run of rows ends.
struct Avx2 {
    using Vector = __m256i;
    static constexpr int32_t kLanes = 32;

    static Vector zero() { return _mm256_setzero_si256(); }
    // Unaligned, since a row may start at any address; all 32 bytes must be readable, even past
    // the row's end.
    static Vector load(const unsigned char* bytes) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector add(Vector a, Vector b) { return _mm256_add_epi64(a, b); }
    // Looks only at each byte's top bit, so `v` must be a mask of 0x00 and 0xFF bytes.
    static bool any(Vector v) { return _mm256_movemask_epi8(v) != 0; }
    static Vector ones() { return _mm256_set1_epi8(-1); }
    static Vector flip(Vector v) { return _mm256_xor_si256(v, ones()); }
    static Vector least(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
    static Vector splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector mark() { return _mm256_set1_epi8(static_cast<char>(kEndOfFileMark)); }
    static bool any_at_most_mark(Vector least) {
        // AVX2 compares bytes for order only as signed, so the unsigned minimum stands in: it
        // equals `least` just where `least` is no higher than the mark.
        return any(_mm256_cmpeq_epi8(_mm256_min_epu8(least, mark()), least));
    }
    // NUL, LF, CR or the end-of-file mark.
    static Vector stops_or_mark(Vector bytes) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()),
                                               _mm256_cmpeq_epi8(bytes, mark())),
                               _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))));
    }
    static Vector first_bytes(int32_t count) {
        const __m256i index =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        // The signed compare is enough for counts of 0 to 31; 0 gives an empty mask.
        return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(count)), index);
    }
    static Vector add_byte_sum(Vector sums, Vector bytes) {
        // The differences from zero add up each 8 bytes into their 64-bit lane, at most 8 * 255 =
        // 2040 a call.
        return _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
    }
    static uint32_t low_32_bits_of_sum(Vector sums) {
        const __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(halves)) +
               static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
    }
    static Vector table(const NibbleTable& table) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.of)));
    }
    // Shuffle indexes for one column: a byte of it becomes 0x70 to 0x7F, whose low nibble picks
    // the entry, and any other gets its top bit set, which the shuffle turns into 0. For column 7,
    // 'w' (0x77) gives 0x77 and 'f' (0x66) gives 0x86. The add must saturate: 0x97 would otherwise
    // wrap to 0x57 and pick a weight.
    static Vector column(Vector bytes, unsigned column) {
        return _mm256_adds_epu8(
            _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(column << 4))),
            _mm256_set1_epi8(0x70));
    }
    template <RowKind kKind>
    static Vector values(Vector bytes) {
        if constexpr (kKind == RowKind::kHexside)
            return _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80)));
        static constexpr NibbleTable k6 = weights_of_column(6), k7 = weights_of_column(7);
        const __m256i blank = _mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                                               _mm256_set1_epi8(kBlankWeight));
        // A byte matches at most one of the three, so OR joins them without mixing weights.
        return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(table(k6), column(bytes, 6)),
                                               _mm256_shuffle_epi8(table(k7), column(bytes, 7))),
                               blank);
    }
};

}  // namespace

// Without `extern` a namespace-scope const would have internal linkage, and other files could not
// refer to it.
extern const RowForm kAvx2Rows = {"avx2", take_plain_rows<Avx2>};

}  // namespace rows
