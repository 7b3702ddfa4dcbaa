// One map read through the tool's own checksum by the recorder, then read
// on past its first failure: the caller diagnoses the first failure in
// between, and passes in what keeps a picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"
#include "explain/run/record.h"
#include "textin/map_stream.h"

namespace explain {

// What a map's picture is told of a run, beside the record (whose last read
// is the one just made): implemented by the picture's keeper.
class PictureSink {
  public:
    virtual ~PictureSink() = default;
    // A row read as a line passed.
    virtual void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) = 0;
    virtual void failure(Message message) = 0;
    // Each line read on past the failure, until it returns false.
    virtual bool past_failure(const Read& read) = 0;
};

class Reading {
  public:
    // Reads `map`, which stays open, into `report`.
    Reading(textin::MapStream* map, Report& report);
    ~Reading();

    // The tool's run: its checksum, or -1 where it fails. `picture` (or
    // null) is told of it and of the lines read on past a failure.
    int32_t run(PictureSink* picture);
    const Record& record() const;
    // After the first failure is in the report: each further one, as
    // `describe` describes the failure of the record's last read.
    void read_on(const std::function<Failure()>& describe);

  private:
    struct State;
    std::unique_ptr<State> state_;
    Report& report_;
    PictureSink* picture_ = nullptr;
};

}  // namespace explain
