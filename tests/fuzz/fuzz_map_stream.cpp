// Feeds the same bytes to the map stream and to the byte-at-a-time
// reference through the same requests, and stops at the first difference.
//
// Input: one byte for the read size (1 to 256), one for the number of
// requests (taken modulo 64), one for the read that fails (0 for none), the
// requests, then the file's bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/reference/differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 3;
    if (size < kHeader) return 0;
    const unsigned read_size = 1u + data[0];
    const std::size_t request_count = data[1] % 64u;
    const int failing_read = data[2];
    if (size < kHeader + request_count) return 0;
    std::string requests(reinterpret_cast<const char*>(data) + kHeader, request_count);
    std::string bytes(reinterpret_cast<const char*>(data) + kHeader + request_count,
                      size - kHeader - request_count);
    std::string difference =
        differential::compare_streams(bytes, read_size, requests, failing_read);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
