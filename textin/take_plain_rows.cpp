#include "textin/map_stream.h"

namespace textin {

uint32_t MapStream::take_plain_rows(int32_t width, uint32_t most, rows::RowKind kind,
                                    uint32_t* sum) {
    if (width < 0 || width > rows::kMaxRowWidth || most == 0) return 0;
    if (read_position_ == read_end_ && !fill()) return 0;
    // The rows are taken from all the block's bytes: a row that holds the
    // end-of-file mark is not plain, so the rows taken are data.
    const unsigned char* next;
    const uint32_t taken =
        rows::row_form().take_plain_rows(read_position_, read_end_, width, most, kind, sum, &next);
    read_position_ += next - read_position_;
    if (read_position_ > data_end_) data_end_ = read_position_;
    lines_ended_ += taken;
    return taken;
}

uint32_t take_plain_rows(MapStream* stream, int32_t width, uint32_t most, rows::RowKind kind,
                         uint32_t* sum) {
    return stream->take_plain_rows(width, most, kind, sum);
}

}  // namespace textin
