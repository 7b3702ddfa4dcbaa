// What one row of W characters adds to the checksum. A row passes its
// length test only with W characters, so W is at most 254 here.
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

inline uint32_t terrain_value_of_bytes(const unsigned char* row, int32_t count) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += kTerrainWeights.of[row[i]];
    return sum;
}

// Each code counts as a signed byte, minus 32.
inline uint32_t hexside_value_of_bytes(const unsigned char* row, int32_t count) {
    int16_t sum = 0;  // 254 signed bytes stay within 16 bits
    for (int32_t i = 0; i < count; ++i)
        sum = static_cast<int16_t>(sum + static_cast<int8_t>(row[i]));
    return static_cast<uint32_t>(sum) - 32u * static_cast<uint32_t>(count);
}

#if TELMCKSUM_HOST_SIMD && defined(__SSE2__)

// Sixteen characters at a time; the bytes of each 16-byte sum are added
// up by the sum-of-differences instruction against zero.
inline uint32_t horizontal_sum(__m128i sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// Every letter's matches carry its weight; at most one letter matches a byte.
inline uint32_t terrain_value(const unsigned char* row, int32_t width) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i weights = zero;
        for (TerrainLetter letter : kTerrainLetters) {
            __m128i match = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(letter.code)));
            weights = _mm_add_epi8(
                weights, _mm_and_si128(match, _mm_set1_epi8(static_cast<char>(letter.weight))));
        }
        sums = _mm_add_epi64(sums, _mm_sad_epu8(weights, zero));
    }
    return horizontal_sum(sums) + terrain_value_of_bytes(row + i, width - i);
}

// code ^ 0x80 is the signed byte plus 128, an unsigned byte that the
// sum of differences can add.
inline uint32_t hexside_value(const unsigned char* row, int32_t width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i sums = zero;
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_xor_si128(bytes, sign), zero));
    }
    return horizontal_sum(sums) - 160u * static_cast<uint32_t>(i) +
           hexside_value_of_bytes(row + i, width - i);
}

#else

inline uint32_t terrain_value(const unsigned char* row, int32_t width) {
    return terrain_value_of_bytes(row, width);
}

inline uint32_t hexside_value(const unsigned char* row, int32_t width) {
    return hexside_value_of_bytes(row, width);
}

#endif

}  // namespace row_values
