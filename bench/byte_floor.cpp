// The least that any reader of the map costs: MAIN.MAP read in the tool's
// block size, every byte added once with the widest vectors the CPU has,
// and nothing else. The benchmark prints it beside the tool. On a CPU
// other than x86-64 the compiler's own vectors of a plain loop stand in.
#include <fcntl.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstdio>

#include "textin/map_stream.h"

namespace {

alignas(64) unsigned char block[textin::kBlockSize];

std::uint64_t sum_plain(const unsigned char* bytes, std::size_t count) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

#if defined(__x86_64__)
// Whole 32-byte chunks; the bytes of the last part chunk one by one.
[[gnu::target("avx2")]] std::uint64_t sum_avx2(const unsigned char* bytes, std::size_t count) {
    __m256i sums = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32)
        sums = _mm256_add_epi64(
            sums, _mm256_sad_epu8(_mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + i)),
                                  _mm256_setzero_si256()));
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + sum_plain(bytes + i, count - i);
}

std::uint64_t sum_sse2(const unsigned char* bytes, std::size_t count) {
    __m128i sums = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        sums = _mm_add_epi64(
            sums, _mm_sad_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes + i)),
                               _mm_setzero_si128()));
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    return lanes[0] + lanes[1] + sum_plain(bytes + i, count - i);
}

std::uint64_t sum_widest(const unsigned char* bytes, std::size_t count) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? sum_avx2(bytes, count) : sum_sse2(bytes, count);
}
#else
std::uint64_t sum_widest(const unsigned char* bytes, std::size_t count) {
    return sum_plain(bytes, count);
}
#endif

}  // namespace

int main() {
    int map = open("MAIN.MAP", O_RDONLY);
    if (map < 0) {
        std::perror("MAIN.MAP");
        return 1;
    }
    std::uint64_t sum = 0;
    ssize_t count;
    while ((count = read(map, block, sizeof block)) > 0)
        sum += sum_widest(block, static_cast<std::size_t>(count));
    close(map);
    std::printf("sum of the bytes %llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
