// The operating-system services the tool needs, and nothing more. Every
// backend (the POSIX host, DOS, the test fake) implements exactly these.
#pragma once

namespace platform {

using Handle = int;

constexpr Handle kInvalidHandle = -1;
constexpr Handle kStandardOutput = 1;
constexpr Handle kStandardError = 2;

// Device-information bits of a handle, as DOS reports them.
constexpr unsigned kDeviceIsCharacterDevice = 0x80;
constexpr unsigned kDeviceIsConsoleInput = 0x01;
constexpr unsigned kDeviceIsConsoleOutput = 0x02;

// Opens an existing file in the current directory for reading only, the
// name matched without regard to letter case. kInvalidHandle on failure.
Handle open_for_reading(const char* name);

// Reads up to `size` bytes at the current position: the count read, 0 at
// the end of the file, -1 on failure.
int read(Handle handle, void* buffer, unsigned size);

// Writes `size` bytes in one request: the count written, or -1.
int write(Handle handle, const void* buffer, unsigned size);

// 0, or -1 on failure.
int close(Handle handle);

// The device-information word of an open handle (0 when it cannot be had).
unsigned device_info(Handle handle);

// Runs `handler` when the process exits normally, before it ends. One
// handler is kept; a second registration replaces the first.
void at_exit(void (*handler)());

}  // namespace platform
