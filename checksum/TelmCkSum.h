// The map checksum and the driver that prints it. The checksum's rules are
// written once, here, for any observer of what they read: the tool's own,
// which only writes the failure message, and the companion's, which
// explains a map.
#pragma once

#include <stdint.h>

#include "textin/map_stream.h"

// The parts of a map, in the order they are read.
enum class MapPart {
    kHeader,
    kDimensions,
    kSkipped,
    kTerrain,
    kElevation,
    kFlag,
    kRestOfFlagLine,
    kHexside
};

// The tool's messages, one for each way a run fails; the observer is told
// which, and the tool writes its text.
enum class Message {
    kCantFind,
    kEndOfData,
    kDimensions,
    kTerrainRow,
    kElevationRow,
    kHexsideRow,
    kFlag
};

constexpr const char* message_text(Message message) {
    constexpr const char* kTexts[] = {
        "Can't find MAIN.MAP file!\n",  "EOF error!\n",           "Map dimension error!\n",
        "Hex terrain map error!\n",     "Elevation map error!\n", "Hexside terrain map error!\n",
        "Hexside terrain flag error!\n"};
    static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<int>(Message::kFlag) + 1,
                  "one text for each message");
    return kTexts[static_cast<int>(message)];
}

// What the checksum tells its observer: each read, right after it (the
// stream's position() then tells where the read ended), and each of its
// verdicts as it gives it, so that an observer never judges a rule again.
// `layer` counts the hexside layers from 0 (0 for the other parts), `row`
// the rows of a block from 0. An observer that takes no action leaves no
// code behind.
struct QuietObserver {
    // Rows may be taken where they lie, in runs, instead of as lines; such
    // rows are told by the run (plain_rows), never one by one.
    static constexpr bool kTakesPlainRows = true;
    // A line read: what it stored, or null when it met the end of input,
    // and what it did (see textin::LineFacts).
    void line(MapPart, int32_t /*layer*/, uint32_t /*row*/, const char* /*text*/,
              const textin::LineFacts& /*facts*/) {}
    // A scan's result, and its destinations after it.
    void scan(MapPart, int32_t /*layer*/, int /*result*/, int32_t /*first*/, int32_t /*second*/) {}
    // The dimension line is accepted: the sum starts as W + H.
    void dimensions(int32_t /*width*/, int32_t /*height*/) {}
    // A row read as a line passed its length test and adds `added`.
    void row(MapPart, int32_t /*layer*/, uint32_t /*row*/, uint32_t /*added*/) {}
    // For an observer that takes plain rows: rows `first` to `first +
    // count - 1` were taken where they lie, ending where the stream now
    // stands, and added `added` (wrapped) together; count may be 0.
    void plain_rows(MapPart, int32_t /*layer*/, uint32_t /*first*/, uint32_t /*count*/,
                    uint32_t /*added*/) {}
    // A layer's flag is accepted: the layer is present or absent.
    void layer(int32_t /*layer*/, bool /*present*/) {}
    // A block read to its end, and what its rows added.
    void block(MapPart, int32_t /*layer*/, uint32_t /*added*/) {}
    // The run fails with this message.
    void failure(Message) {}
};

namespace map_checksum {

// A block of rows: the part of the map it is, the message for a row of the
// wrong length, and how its rows add; one description each, so that the
// three always travel together.
struct Block {
    MapPart part;
    Message length_error;
    rows::RowKind kind;
};
constexpr Block kTerrainBlock = {MapPart::kTerrain, Message::kTerrainRow, rows::RowKind::kTerrain};
constexpr Block kElevationBlock = {MapPart::kElevation, Message::kElevationRow,
                                   rows::RowKind::kElevation};
constexpr Block kHexsideBlock = {MapPart::kHexside, Message::kHexsideRow, rows::RowKind::kHexside};

constexpr int kLineCapacity = 256;
constexpr int32_t kLayerCount = 10;
constexpr int32_t kFailure = -1;

template <class Observer>
int32_t fail(Observer& observer, Message message) {
    observer.failure(message);
    return kFailure;
}

template <class Observer>
bool read_line(char* line, textin::MapStream* map, Observer& observer, MapPart part, int32_t layer,
               uint32_t row) {
    const bool read = textin::fgets(line, kLineCapacity, map) != nullptr;
    observer.line(part, layer, row, read ? line : nullptr, map->line_facts());
    return read;
}

// Reads the `height` rows of one block, adding what each adds to `sum`. The
// plain rows are taken where they lie; each other row is read as a line,
// measured and added. False after telling `observer` of the first failure.
template <class Observer>
bool read_block(char* line, textin::MapStream* map, Observer& observer, Block block, int32_t layer,
                int32_t width, int32_t height, uint32_t* sum) {
    const MapPart part = block.part;
    const rows::RowKind kind = block.kind;
    const uint32_t row_length = static_cast<uint32_t>(width) + 1u;
    const uint32_t rows = height > 0 ? static_cast<uint32_t>(height) : 0;
    uint32_t added = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        if constexpr (Observer::kTakesPlainRows) {
            const uint32_t first = row;
            const uint32_t before = added;
            row += textin::take_plain_rows(map, width, rows - row, kind, &added);
            observer.plain_rows(part, layer, first, row - first, added - before);
            if (row == rows) break;
        }
        if (!read_line(line, map, observer, part, layer, row)) {
            observer.failure(Message::kEndOfData);
            return false;
        }
        if (textin::strlen(line) != row_length) {
            observer.failure(block.length_error);
            return false;
        }
        const uint32_t value =
            rows::row_value(reinterpret_cast<const unsigned char*>(line), width, kind);
        observer.row(part, layer, row, value);
        added += value;
    }
    observer.block(part, layer, added);
    *sum += added;
    return true;
}

}  // namespace map_checksum

// Reads the map once through `map` and returns its checksum, or -1 after
// telling `observer` of the one failure. The stream stays open.
template <class Observer>
int32_t calculate(textin::MapStream* map, Observer& observer) {
    using namespace map_checksum;
    char line[kLineCapacity];
    int32_t width = 0;
    int32_t height = 0;
    int32_t layer_flag = 0;

    if (!read_line(line, map, observer, MapPart::kHeader, 0, 0))
        return fail(observer, Message::kEndOfData);
    const int dimensions = textin::fscanf(map, "%d %d\n", &width, &height);
    observer.scan(MapPart::kDimensions, 0, dimensions, width, height);
    if (dimensions == textin::kEndOfInput) return fail(observer, Message::kEndOfData);
    if (!read_line(line, map, observer, MapPart::kSkipped, 0, 0))
        return fail(observer, Message::kEndOfData);
    // A text that is not a map must not pass as an empty one: both numbers
    // are needed, judged once the skipped line has been read.
    if (dimensions < 2) return fail(observer, Message::kDimensions);
    observer.dimensions(width, height);

    uint32_t sum = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
    if (!read_block(line, map, observer, kTerrainBlock, 0, width, height, &sum) ||
        !read_block(line, map, observer, kElevationBlock, 0, width, height, &sum))
        return kFailure;

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        const int flags = textin::fscanf(map, "%d", &layer_flag);
        observer.scan(MapPart::kFlag, layer, flags, layer_flag, 0);
        if (flags == textin::kEndOfInput) return fail(observer, Message::kEndOfData);
        // The rest of the flag line is read before the flag is judged; a
        // line without a number has no flag at all.
        if (!read_line(line, map, observer, MapPart::kRestOfFlagLine, layer, 0))
            return fail(observer, Message::kEndOfData);
        if (flags == 0 || (layer_flag != 0 && layer_flag != 1))
            return fail(observer, Message::kFlag);
        observer.layer(layer, layer_flag == 1);
        if (layer_flag == 0) continue;
        if (!read_block(line, map, observer, kHexsideBlock, layer, width, height, &sum))
            return kFailure;
    }
    // A failed read may have cut the last row to a length that passes; a
    // map that could not be read whole has no checksum.
    if (textin::ferror(map)) return fail(observer, Message::kEndOfData);
    return static_cast<int32_t>(sum);
}

// The tool's checksum: as above, with the failure message written on
// standard error.
int32_t calculate(textin::MapStream* map);
