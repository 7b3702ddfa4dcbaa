#include "explain/picture/keeper.h"

#include <algorithm>
#include <string>
#include <utility>

namespace explain {

void PictureKeeper::row(MapPart section, int32_t layer, uint32_t row, uint32_t /*added*/) {
    if (section == MapPart::kTerrain)
        keep_terrain(record_.last);
    else
        keep_under(section, layer, row, record_.last);
}

void PictureKeeper::failure(Message message) {
    // A row of the wrong length, the one failure that stops inside a row.
    const Read& last = record_.last;
    if (last.section != MapPart::kTerrain) return;
    if (message != Message::kEndOfData && message != Message::kDimensions &&
        message != Message::kFlag)
        picture_.failing_terrain_row = last.visible();
    if (last.delivered && record_.height > 0)
        rows_wanted_ = static_cast<uint32_t>(record_.height) - 1 - last.row;
}

bool PictureKeeper::past_failure(const Read& read) {
    if (rows_wanted_ == 0) return false;
    std::string text = read.text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!take_room(text.size())) {
        rows_wanted_ = 0;
        return false;
    }
    picture_.rows_past_failure.push_back(std::move(text));
    picture_.lines_past_failure.add(read.line());
    return --rows_wanted_ != 0;
}

// The characters of a row that counts: W, or none when W is not positive.
uint32_t PictureKeeper::cells_per_row() const {
    return record_.width > 0 ? static_cast<uint32_t>(record_.width) : 0;
}

// Room in the picture for a row of `cells` hexagons: an empty row takes the
// room of one, so that the rows kept are bounded too.
bool PictureKeeper::take_room(uint64_t cells) {
    const uint64_t takes = std::max<uint64_t>(cells, 1);
    if (room_used_ + takes > most_cells_) return false;
    room_used_ += takes;
    return true;
}

void PictureKeeper::keep_terrain(const Read& read) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(read.text.data());
    const uint32_t cells = cells_per_row();
    if (picture_.rows_left_out == 0 && take_room(cells)) {
        picture_.cells.insert(picture_.cells.end(), bytes, bytes + cells);
        picture_.cell_lines.add(read.line());
        ++picture_.cell_rows;
    } else {
        ++picture_.rows_left_out;
    }
}

// Only under the terrain rows that the picture keeps, so that these take
// no more room than they do.
void PictureKeeper::keep_under(MapPart section, int32_t layer, uint32_t row, const Read& read) {
    if (row >= picture_.cell_rows || cells_per_row() == 0) return;
    std::vector<UnderRows>& under = picture_.under;
    if (row == 0) {
        UnderRows block;
        block.part = section;
        block.layer = layer;
        under.push_back(std::move(block));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(read.text.data());
    under.back().cells.insert(under.back().cells.end(), bytes, bytes + cells_per_row());
    under.back().lines.add(read.line());
}

}  // namespace explain
