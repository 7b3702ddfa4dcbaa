// telmcksum-explain --fix OUT: a repaired copy of one map, written as a
// picture is (a new file in OUT's folder, renamed onto OUT when whole),
// never over the map; the changes, then the tool's verdict on the copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "explain/explain.h"
#include "explain/output/output_file.h"
#include "explain/run/paths.h"

namespace explain::fix {

// The other outputs of the map as it stands (--format=NAME:FILE, --svg,
// --cells), from the same reading as the copy, so that one run gives a
// program (the page) the report and the repair: `open` holds their folders
// before the map is read (false ends the run, told already), `write` writes
// them before anything is mended.
struct AlsoWritten {
    uint64_t most_cells;  // kept for a picture, 0 for none
    std::function<bool(const Target& target, const OutputFile& copy)> open;
    std::function<void(Explained& map)> write;
};

struct Request {
    std::string out;
    const char* path;  // null: the current folder
    bool diff;         // the changes as a unified diff
    bool strict;       // a warning on the copy makes the status 1
    bool json;         // the changes and both verdicts as one JSON object
    bool guess;        // a guess is made, not only told
    const AlsoWritten* also = nullptr;
};

// Tells a name and why it failed, as the command line does.
using Complain = std::function<void(const std::string& subject, const std::string& reason)>;

// What --fix needs of memory for the map in hand, to be said where it runs
// out: empty before the map's size is known.
const char* memory_needed();

// The exit status: 0 when every change is certain and the copy passes (or,
// where there is nothing to mend, the map), 1 when it fails, 2 when the
// copy cannot be made, 3 when it passes after a guess, or with the reading
// of a guess not made (text after the numbers kept).
int repair(const Request& request, const Complain& complain);

}  // namespace explain::fix
