// Runs the same requests on the map stream (over the fake platform) and on
// the reference, and says where they differ. Shared by the unit tests and
// the fuzz targets.
#pragma once

#include <string>

namespace differential {

// `requests`: one byte each. Bits 0-1: 0 a line read, 1 "%d %d\n", 2 "%d",
// 3 a character read; for a line read, bits 2-7 give the capacity (0 for
// 256). Every read of the file delivers at most `read_size` bytes, and the
// `failing_read`-th read fails (0 for none). Returns "" when every result,
// stored byte and the rest of the data agree.
std::string compare_streams(const std::string& bytes, unsigned read_size,
                            const std::string& requests, int failing_read = 0);

// The checksum and its message, with the `failing_read`-th read of the file
// failing (0 for none). Returns "" when they agree.
std::string compare_checksums(const std::string& bytes, unsigned read_size, int failing_read);

// Every form of the row sums that this build has (the plain loops, and the
// vector forms) on the first `width` bytes of `row`, which stands at the
// start of a 256-byte line buffer. Returns "" when all agree with the
// reference.
std::string compare_row_values(const unsigned char (&row)[256], int width);

}  // namespace differential
