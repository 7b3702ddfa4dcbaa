// The row work in 16-byte vectors with SSE2, which every x86-64 CPU has:
// compares where SSSE3 has byte shuffles for the terrain weights. Included by the files of the
// 16-byte forms only (see rows/vector.h).
#pragma once

#include <emmintrin.h>

#include "rows/vector.h"

namespace rows {
namespace {

struct Sse2 {
    using Vector = __m128i;
    static constexpr int32_t kLanes = 16;

    static Vector zero() { return _mm_setzero_si128(); }
    static Vector load(const unsigned char* bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector add(Vector a, Vector b) { return _mm_add_epi64(a, b); }
    static bool any(Vector v) { return _mm_movemask_epi8(v) != 0; }
    static Vector ones() { return _mm_set1_epi8(-1); }
    static Vector flip(Vector v) { return _mm_xor_si128(v, ones()); }
    static Vector least(Vector a, Vector b) { return _mm_min_epu8(a, b); }
    static Vector splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Vector mark() { return _mm_set1_epi8(static_cast<char>(kEndOfFileMark)); }
    static bool any_at_most_mark(Vector least) {
        return any(_mm_cmpeq_epi8(_mm_min_epu8(least, mark()), least));
    }
    // NUL, LF, CR or the end-of-file mark.
    static Vector stops_or_mark(Vector bytes) {
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, mark())),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    }
    // All ones in the first `count` bytes.
    static Vector first_bytes(int32_t count) {
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(count)), index);
    }
    // Sums the bytes into the two 64-bit halves of `sums`.
    static Vector add_byte_sum(Vector sums, Vector bytes) {
        return _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    static uint32_t low_32_bits_of_sum(Vector sums) {
        return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
    template <RowKind kKind>
    static Vector values(Vector bytes) {
        if constexpr (kKind == RowKind::kHexside)
            return _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80)));
        // At most one letter matches a byte; its matches carry its weight.
        __m128i weights = _mm_setzero_si128();
        for (TerrainLetter letter : kTerrainLetters) {
            const __m128i match =
                _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(letter.code)));
            weights = _mm_or_si128(
                weights, _mm_and_si128(match, _mm_set1_epi8(static_cast<char>(letter.weight))));
        }
        return weights;
    }
};

}  // namespace
}  // namespace rows
