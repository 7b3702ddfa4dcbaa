/*
 * Puts the fake platform, the map stream and standard output into a known state for a test. Both
 * setup functions reset the fake first, so files and read settings made before the call do not
 * carry over.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fake_platform.h"
#include "textout/output_stream.h"

namespace test_support {

const std::string& example_map() {
    static const std::string bytes = [] {
        std::ifstream file(TELMCKSUM_EXAMPLE_MAP, std::ios::binary);
        if (!file) throw std::runtime_error("cannot read " TELMCKSUM_EXAMPLE_MAP);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    return bytes;
}

// Only one map stream exists, so a test must close it before calling this again, or the result is
// null.
textin::MapStream* open_map(const std::string& bytes, unsigned read_size, int failing_read) {
    fake_platform::reset();
    fake_platform::set_file("MAIN.MAP", bytes);
    fake_platform::set_read_size(read_size);
    fake_platform::fail_read(failing_read);
    return textin::fopen("main.map", "r");
}

void reset_output() {
    // Static because standard_output keeps pointing at it after the return.
    static unsigned char buffer[textout::kStandardOutputCapacity];
    fake_platform::reset();
    textout::standard_output =
        textout::OutputStream(platform::kStandardOutput, buffer, sizeof buffer);
}

}  // namespace test_support
