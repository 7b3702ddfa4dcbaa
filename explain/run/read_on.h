// After the first failure of a run: reading on through the same stream as
// if each failure were mended, to tell every further one in one round.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"
#include "explain/run/record.h"
#include "textin/map_stream.h"

namespace explain {

// What reading on asks of the run that failed.
struct ReadOnHooks {
    // Each read told to the run's recorder, as the checksum tells it, so
    // that the record's last read (and flag) is the one just made.
    std::function<void(MapPart, int32_t layer, uint32_t row, const char* text,
                       const textin::LineFacts& facts)>
        line;
    std::function<void(MapPart, int32_t layer, int result, int32_t first)> scan;
    // After a failure: whether and where the data end, as after the first.
    std::function<void()> finish;
    // Each line read past the first failure, for a picture, until it takes
    // no more (false); empty where no picture is drawn.
    std::function<bool(const Read&)> past_failure;
    // The failure of the last read, with its hints, as the first is
    // described.
    std::function<Failure()> describe;
};

// Reads the rest of the map after the failure that the record and the
// report hold, and adds to the report each further failure, up to
// kMostFurtherFailures; the record is left with the reads it made.
void read_on(textin::MapStream* map, Record& record, Report& report, const ReadOnHooks& hooks);

}  // namespace explain
