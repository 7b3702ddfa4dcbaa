// Runs the checksum on arbitrary bytes, with an optional failing read, and
// compares result and message with the byte-at-a-time reference, with each
// row form of the build in turn; then takes plain rows from the same bytes
// with each form.
//
// Input: one byte for the read size (1 to 256), one for the read that
// fails (0 for none), then the map's bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/reference/differential.h"

namespace {
void check(const std::string& difference) {
    if (difference.empty()) return;
    std::fprintf(stderr, "%s\n", difference.c_str());
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned read_size = 1u + data[0];
    const int failing_read = data[1];
    std::string map(reinterpret_cast<const char*>(data) + 2, size - 2);
    check(differential::compare_checksums(map, read_size, failing_read));
    check(differential::compare_plain_rows(map, data[0] % 255, data[1]));
    return 0;
}
