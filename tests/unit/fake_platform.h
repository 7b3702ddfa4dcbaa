// An in-memory platform for the unit tests: one file, scripted reads and a
// record of every write request.
#pragma once

#include <string>
#include <vector>

namespace fake_platform {

struct WriteCall {
    int handle;
    std::string bytes;
    bool operator==(const WriteCall&) const = default;
};

// Forgets everything: no file, no writes, handle 1 redirected.
void reset();

// The one file that open_for_reading finds, under any letter case of `name`.
void set_file(const std::string& name, const std::string& bytes);
// The most bytes one read delivers (a short read is a legal answer).
void set_read_size(unsigned size);
// Makes the k-th read of the file (counting from 1) fail; 0 for none.
void fail_read(int k);
// Makes every write to `handle` fail.
void fail_writes(int handle);
// Makes the n-th write request (counting from 1, any handle) fail.
void fail_write(int n);
void set_console(bool standard_output_is_console);

int read_count();
bool file_is_open();
const std::vector<WriteCall>& writes();
// All bytes that reached `handle`, in order.
std::string written_to(int handle);
// What the process exit does before it ends.
void run_exit_handler();

}  // namespace fake_platform
