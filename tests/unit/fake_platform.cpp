/*
 * Answers the program's platform calls from memory, with one file, its read position and a log of
 * write requests. The functions in namespace fake_platform prepare or inspect a single shared
 * State, and those in namespace platform, which the code under test calls, act on that same
 * object. The state lives as long as the process, so a test calls reset first and then sets its
 * file, limits and failures; whatever it does not set otherwise keeps the value an earlier test
 * left.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace fake_platform {

namespace {

constexpr platform::Handle kFileHandle = 5;

struct State {
    std::string file_name;
    std::string file_bytes;
    bool has_file = false;
    bool open = false;
    std::size_t position = 0;
    unsigned read_size = 1u << 30;
    // Zero never matches, because read raises its count before comparing, so the first read is
    // number 1.
    int failing_read = 0;
    int reads = 0;
    int failing_write_handle = -1;
    int failing_write = 0;
    int write_requests = 0;
    bool console = false;
    std::vector<WriteCall> writes;
    void (*exit_handler)() = nullptr;
};

State state;

// Folds only a to z, and compares the sizes first so that std::equal cannot run past the end of
// other.
bool same_ignoring_case(const std::string& a, const char* b) {
    std::string other(b);
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
               return upper(x) == upper(y);
           });
}

}  // namespace

void reset() {
    state = State();
}

void set_file(const std::string& name, const std::string& bytes) {
    state.file_name = name;
    state.file_bytes = bytes;
    state.has_file = true;
}

void set_read_size(unsigned size) {
    state.read_size = size;
}
void fail_read(int k) {
    state.failing_read = k;
}
void fail_writes(int handle) {
    state.failing_write_handle = handle;
}
void fail_write(int n) {
    state.failing_write = n;
}
void set_console(bool standard_output_is_console) {
    state.console = standard_output_is_console;
}
int read_count() {
    return state.reads;
}
bool file_is_open() {
    return state.open;
}
const std::vector<WriteCall>& writes() {
    return state.writes;
}

std::string written_to(int handle) {
    std::string bytes;
    for (const WriteCall& call : state.writes)
        if (call.handle == handle) bytes += call.bytes;
    return bytes;
}

void run_exit_handler() {
    if (state.exit_handler != nullptr) state.exit_handler();
}

}  // namespace fake_platform

namespace platform {

using fake_platform::state;

Handle open_for_reading(const char*, const char* name) {
    if (!state.has_file || state.open || !fake_platform::same_ignoring_case(state.file_name, name))
        return kInvalidHandle;
    state.open = true;
    state.position = 0;
    return fake_platform::kFileHandle;
}

Handle open_exactly(const char*, const char* name) {
    if (!state.has_file || state.open || state.file_name != name) return kInvalidHandle;
    state.open = true;
    state.position = 0;
    return fake_platform::kFileHandle;
}

// The fake file's name, as the test gave it.
const char* opened_name() {
    return state.file_name.c_str();
}

// The fake file is no file of the host's.
bool identify(Handle, FileIdentity*) {
    return false;
}

int read(Handle handle, void* buffer, unsigned size) {
    if (handle != fake_platform::kFileHandle || !state.open) return -1;
    // A failing read counts but leaves the position alone, so a caller that read again would get
    // the bytes it missed.
    if (++state.reads == state.failing_read) return -1;
    // At the end of the file the count is 0: 5 bytes with a read size of 3 come as 3, 2 and 0.
    std::size_t count =
        std::min<std::size_t>({size, state.read_size, state.file_bytes.size() - state.position});
    std::memcpy(buffer, state.file_bytes.data() + state.position, count);
    state.position += count;
    return static_cast<int>(count);
}

int write(Handle handle, const void* buffer, unsigned size) {
    // Counted before the handle is looked at, so requests to a handle set to fail use up numbers
    // too. A failed request leaves no entry in the log.
    if (++state.write_requests == state.failing_write) return -1;
    if (handle == state.failing_write_handle) return -1;
    state.writes.push_back({handle, std::string(static_cast<const char*>(buffer), size)});
    return static_cast<int>(size);
}

int close(Handle handle) {
    if (handle != fake_platform::kFileHandle || !state.open) return -1;
    state.open = false;
    return 0;
}

bool is_console(Handle handle) {
    return handle == kStandardOutput && state.console;
}

void at_exit(void (*handler)()) {
    state.exit_handler = handler;
}

}  // namespace platform
