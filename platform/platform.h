// The operating-system services the tool needs, and nothing more. Every
// backend (platform/posix, platform/windows, platform/dos, platform/wasm for
// the page and the package, platform/wasi for the host programs under a
// WASI runtime, the test fake) implements exactly these functions and takes
// on the duties below.
//
// Duties of a backend, beyond its functions:
// - Interruption: Control-C (and Control-Break where the system has it)
//   ends the run at once with return code 255. "Interrupted" and a line end
//   go to standard error first, but only if they can be written without
//   waiting; a second Control-C while that is under way ends the run at
//   once. Standard output still buffered is dropped, and the exit handler
//   does not run.
// - Lost writes: a write that fails (a closed handle, a full disk, a file
//   size limit, a reader that went away) only loses its bytes. No signal or
//   exception may end the run for it.
// - The run-time start: the backend calls `main` once and ends the process
//   with the low eight bits of its result, after the exit handler (see
//   at_exit) has run.
// - Freestanding support: where there is no C library, the backend supplies
//   memcpy, memset, memchr and strlen, which compiled code may call.
#pragma once

namespace platform {

using Handle = int;

constexpr Handle kInvalidHandle = -1;
constexpr Handle kStandardOutput = 1;
constexpr Handle kStandardError = 2;

// Opens an existing regular file for reading only: `name` in `folder` (the
// current folder when null), matched without regard to ASCII letter case.
// A directory, a device or anything else that is not a regular file is not
// found, and is not opened to find that out. kInvalidHandle on failure.
Handle open_for_reading(const char* folder, const char* name);

// As open_for_reading, but `name` exactly as it is spelt, with no lookup in
// another letter case: a file that a user named is the file read. For the
// host companion; the DOS backend, which has none, leaves it out.
Handle open_exactly(const char* folder, const char* name);

// The name that the last open_for_reading or open_exactly that succeeded
// opened, in its folder: for open_for_reading, the letter case that the
// lookup took, so that no one works the lookup out again. For the host
// companion; the DOS backend leaves it out.
const char* opened_name();

// Which file an open handle reads: its device and its number there, so
// that the host companion can tell whether a name stands for the map it
// read, whatever names the map has. False where the system does not tell.
// For the host companion; the DOS backend leaves it out.
struct FileIdentity {
    unsigned long long device;
    unsigned long long file;
};
bool identify(Handle handle, FileIdentity* identity);

// Reads up to `size` bytes at the current position: the count read, 0 at
// the end of the file, -1 on failure.
int read(Handle handle, void* buffer, unsigned size);

// Writes all `size` bytes, waiting while the handle cannot take them (as a
// blocking handle would): `size`, or -1 when the write failed.
int write(Handle handle, const void* buffer, unsigned size);

// 0, or -1 on failure.
int close(Handle handle);

// Whether the handle is the console (a terminal), as opposed to a file, a
// pipe or any other device.
bool is_console(Handle handle);

// Runs `handler` when the process exits normally, before it ends. One
// handler is kept; a second registration replaces the first.
void at_exit(void (*handler)());

}  // namespace platform
