// The observer that keeps what a map's picture needs, beside the one that
// explains the map: the terrain rows that passed, the rows under them, and
// the rows read on past a failing terrain row.
#pragma once

#include <cstdint>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/model/picture_data.h"
#include "explain/run/reading.h"
#include "explain/run/record.h"
#include "textin/map_stream.h"

namespace explain {

class PictureKeeper : public PictureSink {
  public:
    // `record` is the explaining observer's, told each read before this.
    PictureKeeper(const Record& record, uint64_t most_cells)
        : record_(record), most_cells_(most_cells) {}

    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) override;

    // A failing terrain row is kept, and so many lines after it as the
    // block has rows left.
    void failure(Message message) override;

    // Each line read on past a failing terrain row, as the checksum would
    // have read it; false once the picture takes no more.
    bool past_failure(const Read& read) override;

    PictureData finish() { return std::move(picture_); }

  private:
    uint32_t cells_per_row() const;
    bool take_room(uint64_t cells);
    void keep_terrain(const Read& read);
    void keep_under(MapPart section, int32_t layer, uint32_t row, const Read& read);

    const Record& record_;
    uint64_t most_cells_;
    uint64_t room_used_ = 0;
    // Rows past a failing terrain row that the picture still takes.
    uint32_t rows_wanted_ = 0;
    PictureData picture_;
};

}  // namespace explain
