// Steps that many tests share, over the fake platform.
#pragma once

#include <string>

#include "textin/map_stream.h"

namespace test_support {

// The bundled example map, examples/MAIN.MAP, with its CR LF line ends.
const std::string& example_map();

// Resets the fake and opens `bytes` as MAIN.MAP; every read of the file
// delivers at most `read_size` bytes, and the `failing_read`-th fails (0 for
// none). Null when the open fails.
textin::MapStream* open_map(const std::string& bytes, unsigned read_size = 1u << 30,
                            int failing_read = 0);

// Resets the fake and gives standard output a fresh buffer that has not yet
// chosen between line and full buffering.
void reset_output();

}  // namespace test_support
