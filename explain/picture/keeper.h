// The observer that keeps what a map's picture needs, beside the one that
// explains the map: the terrain rows that passed, the rows under them, and
// the rows read on past a failing terrain row.
#pragma once

#include <cstdint>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/picture/picture_data.h"
#include "explain/run/record.h"
#include "textin/map_stream.h"

namespace explain {

class PictureKeeper : public QuietObserver {
  public:
    static constexpr bool kTakesPlainRows = false;

    // `record` is the explaining observer's, told each read before this.
    PictureKeeper(const Record& record, uint64_t most_cells)
        : record_(record), most_cells_(most_cells) {}

    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added);

    // A failing terrain row is kept, and so many lines after it as the
    // block has rows left.
    void failure(Message message);

    // Each line read on past a failing terrain row, as the checksum would
    // have read it; false once the picture takes no more.
    bool past_failure(const Read& read);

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

// Tells a run to two observers, the first first.
template <class First, class Second>
struct Tee {
    static constexpr bool kTakesPlainRows = First::kTakesPlainRows && Second::kTakesPlainRows;
    First& first;
    Second& second;

    void line(MapPart section, int32_t layer, uint32_t row, const char* text,
              const textin::LineFacts& facts) {
        first.line(section, layer, row, text, facts);
        second.line(section, layer, row, text, facts);
    }
    void scan(MapPart section, int32_t layer, int result, int32_t one, int32_t two) {
        first.scan(section, layer, result, one, two);
        second.scan(section, layer, result, one, two);
    }
    void dimensions(int32_t width, int32_t height) {
        first.dimensions(width, height);
        second.dimensions(width, height);
    }
    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) {
        first.row(section, layer, row, added);
        second.row(section, layer, row, added);
    }
    void layer(int32_t layer, bool present) {
        first.layer(layer, present);
        second.layer(layer, present);
    }
    void block(MapPart section, int32_t layer, uint32_t added) {
        first.block(section, layer, added);
        second.block(section, layer, added);
    }
    void failure(Message message) {
        first.failure(message);
        second.failure(message);
    }
};

}  // namespace explain
