// The few services of the host system that the companion needs beyond the
// C++ library: a file created only where no file stands, and a file that
// must not outlive an interrupted run. One backend per host, chosen at link
// time as the tool's platform is.
#pragma once

#include <cstdio>
#include <string>

namespace explain::host {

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
