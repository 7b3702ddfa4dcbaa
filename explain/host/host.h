// The few services of the host system that the companion needs beyond the
// C++ library: a file created only where no file stands, and a file that
// must not outlive an interrupted run. One backend per host, chosen at link
// time as the tool's platform is.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace explain::host {

// Names as the program holds them (the bytes of the command line on POSIX,
// UTF-8 on Windows) as paths for the file system, and back.
std::filesystem::path path_of(const std::string& name);
std::string name_of(const std::filesystem::path& path);

// Opens `path` for reading, to find out whether it can be read.
std::FILE* open_to_read(const std::string& path);

// Makes a console show the UTF-8 that the reports are written in, and gives
// it back its own code page, which outlives the run: by the end of the run,
// or on Control-C.
void write_utf8_to_console();
void restore_console();

// Creates `path` for writing, as a new regular file (never through a name
// that already stands, not even a dangling link); null, with errno set,
// when it cannot.
std::FILE* create_new(const std::string& path);

// Removes `path` should the run be ended by Control-C or a signal before
// keep_on_interrupt(); the run then ends as it would have. One path is held
// at a time.
void remove_on_interrupt(const std::string& path);
void keep_on_interrupt();
// Removes that path now, where the run must end at once; safe where no
// memory is left.
void remove_pending();

}  // namespace explain::host
