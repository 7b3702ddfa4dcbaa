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

// The checksum and its message, with each row form of this build in turn
// and the `failing_read`-th read of the file failing (0 for none). Returns
// "" when they agree.
std::string compare_checksums(const std::string& bytes, unsigned read_size, int failing_read);

// Every row form of this build that the CPU runs, taking plain rows from
// `bytes` with each row kind, against the reference. Returns "" when all
// agree.
std::string compare_plain_rows(const std::string& bytes, int width, unsigned most);

}  // namespace differential
