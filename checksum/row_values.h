// What one row of W characters adds to the checksum. A row passes its
// length test only with W + 1 characters before the NUL, so W is at most 254
// here, and W = -1 (a row that starts with its NUL) adds nothing.
#pragma once

#include <stdint.h>

#if TELMCKSUM_HOST_SIMD && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace row_values {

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

// The plain loops: what the DOS build runs, and what the vector forms are
// compared with in every host build.
namespace plain {

inline uint32_t terrain_value(const unsigned char* row, int32_t width) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < width; ++i)
        sum += kTerrainWeights.of[row[i]];
    return sum;
}

// Each code counts as a signed byte, minus 32.
inline uint32_t hexside_value(const unsigned char* row, int32_t width) {
    int32_t sum = 0;
    for (int32_t i = 0; i < width; ++i)
        sum += static_cast<int8_t>(row[i]) - 32;
    return static_cast<uint32_t>(sum);
}

}  // namespace plain

#if TELMCKSUM_HOST_SIMD && defined(__SSE2__)

namespace sse2 {

// Sixteen characters at a time, each mapped to an unsigned byte that the
// sum-of-differences instruction adds up against zero. The row lies at the
// start of the 256-byte line buffer and W is at most 254, so the last chunk
// is loaded whole and the bytes past the row are masked off.
template <typename ByteValues>
inline uint32_t sum_of_chunks(const unsigned char* row, int32_t width, ByteValues values_of) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i sums = zero;
    for (int32_t i = 0; i < width; i += 16) {
        __m128i values = values_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
        if (width - i < 16)
            values = _mm_and_si128(
                values, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(width - i)), index));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(values, zero));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// Every letter's matches carry its weight; at most one letter matches a byte.
inline uint32_t terrain_value(const unsigned char* row, int32_t width) {
    return sum_of_chunks(row, width, [](__m128i bytes) {
        __m128i weights = _mm_setzero_si128();
        for (TerrainLetter letter : kTerrainLetters) {
            __m128i match = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(letter.code)));
            weights = _mm_add_epi8(
                weights, _mm_and_si128(match, _mm_set1_epi8(static_cast<char>(letter.weight))));
        }
        return weights;
    });
}

// code ^ 0x80 is the signed byte plus 128.
inline uint32_t hexside_value(const unsigned char* row, int32_t width) {
    if (width <= 0) return 0;
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    return sum_of_chunks(row, width, [sign](__m128i bytes) { return _mm_xor_si128(bytes, sign); }) -
           160u * static_cast<uint32_t>(width);
}

}  // namespace sse2

using sse2::hexside_value;
using sse2::terrain_value;

#else

using plain::hexside_value;
using plain::terrain_value;

#endif

}  // namespace row_values
