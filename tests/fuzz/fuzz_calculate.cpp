// Runs the checksum on arbitrary bytes, with an optional failing read, and
// compares result and message with the byte-at-a-time reference.
//
// Input: one byte for the read size (1 to 256), one for the read that
// fails (0 for none), then the map's bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/reference/differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned read_size = 1u + data[0];
    const int failing_read = data[1];
    std::string map(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string difference = differential::compare_checksums(map, read_size, failing_read);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        __builtin_trap();
    }
    return 0;
}
