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

// What the checksum tells its observer, each time right after the read;
// the stream's position() then tells where the read ended. `layer` counts
// the hexside layers from 0 (0 for the other parts), `row` the rows of a
// block from 0. An observer that takes no action leaves no code behind.
struct QuietObserver {
    // Rows may be taken where they lie, in runs, instead of as lines.
    static constexpr bool kTakesPlainRows = true;
    // A line read: what it stored, or null when it met the end of input.
    void line(MapPart, int32_t /*layer*/, uint32_t /*row*/, const char* /*text*/) {}
    // `count` rows from `first_row` on, taken where they lay.
    void plain_rows(MapPart, int32_t /*layer*/, uint32_t /*first_row*/, uint32_t /*count*/,
                    uint32_t /*added*/) {}
    // A scan's result, and its destinations after it.
    void scan(MapPart, int32_t /*layer*/, int /*result*/, int32_t /*first*/, int32_t /*second*/) {}
    // A block read to its end, and what its rows added.
    void block(MapPart, int32_t /*layer*/, uint32_t /*added*/) {}
    // The run fails with this message, which the tool writes on standard
    // error.
    void failure(const char* /*message*/) {}
};

namespace map_checksum {

constexpr int kLineCapacity = 256;
constexpr int32_t kLayerCount = 10;
constexpr int32_t kFailure = -1;

constexpr char kEofError[] = "EOF error!\n";

template <class Observer>
int32_t fail(Observer& observer, const char* message) {
    observer.failure(message);
    return kFailure;
}

template <class Observer>
bool read_line(char* line, textin::MapStream* map, Observer& observer, MapPart part, int32_t layer,
               uint32_t row) {
    const bool read = textin::fgets(line, kLineCapacity, map) != nullptr;
    observer.line(part, layer, row, read ? line : nullptr);
    return read;
}

// Reads the `height` rows of one block, adding what each adds to `sum`. The
// plain rows are taken where they lie; each other row is read as a line,
// measured and added. The message of the first failure, or null.
template <class Observer>
const char* read_block(char* line, textin::MapStream* map, Observer& observer, MapPart part,
                       int32_t layer, int32_t width, int32_t height, const char* length_error,
                       textin::RowKind kind, uint32_t* sum) {
    const uint32_t row_length = static_cast<uint32_t>(width) + 1u;
    const uint32_t rows = height > 0 ? static_cast<uint32_t>(height) : 0;
    uint32_t added = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        if constexpr (Observer::kTakesPlainRows) {
            const uint32_t before = added;
            const uint32_t taken = textin::take_plain_rows(map, width, rows - row, kind, &added);
            if (taken != 0) observer.plain_rows(part, layer, row, taken, added - before);
            row += taken;
            if (row == rows) break;
        }
        if (!read_line(line, map, observer, part, layer, row)) return kEofError;
        if (textin::strlen(line) != row_length) return length_error;
        added += textin::row_value(reinterpret_cast<const unsigned char*>(line), width, kind);
    }
    observer.block(part, layer, added);
    *sum += added;
    return nullptr;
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

    if (!read_line(line, map, observer, MapPart::kHeader, 0, 0)) return fail(observer, kEofError);
    const int dimensions = textin::fscanf(map, "%d %d\n", &width, &height);
    observer.scan(MapPart::kDimensions, 0, dimensions, width, height);
    if (dimensions == textin::kEndOfInput) return fail(observer, kEofError);
    if (!read_line(line, map, observer, MapPart::kSkipped, 0, 0)) return fail(observer, kEofError);
    // A text that is not a map must not pass as an empty one: both numbers
    // are needed, judged once the skipped line has been read.
    if (dimensions < 2) return fail(observer, "Map dimension error!\n");

    uint32_t sum = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
    const char* error = read_block(line, map, observer, MapPart::kTerrain, 0, width, height,
                                   "Hex terrain map error!\n", textin::RowKind::kTerrain, &sum);
    if (error == nullptr)
        error = read_block(line, map, observer, MapPart::kElevation, 0, width, height,
                           "Elevation map error!\n", textin::RowKind::kElevation, &sum);
    if (error != nullptr) return fail(observer, error);

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        const int flags = textin::fscanf(map, "%d", &layer_flag);
        observer.scan(MapPart::kFlag, layer, flags, layer_flag, 0);
        if (flags == textin::kEndOfInput) return fail(observer, kEofError);
        // The rest of the flag line is read before the flag is judged; a
        // line without a number has no flag at all.
        if (!read_line(line, map, observer, MapPart::kRestOfFlagLine, layer, 0))
            return fail(observer, kEofError);
        if (flags == 0 || (layer_flag != 0 && layer_flag != 1))
            return fail(observer, "Hexside terrain flag error!\n");
        if (layer_flag == 0) continue;
        error = read_block(line, map, observer, MapPart::kHexside, layer, width, height,
                           "Hexside terrain map error!\n", textin::RowKind::kHexside, &sum);
        if (error != nullptr) return fail(observer, error);
    }
    // A failed read may have cut the last row to a length that passes; a
    // map that could not be read whole has no checksum.
    if (textin::ferror(map)) return fail(observer, kEofError);
    return static_cast<int32_t>(sum);
}

// The tool's checksum: as above, with the failure message written on
// standard error.
int32_t calculate(textin::MapStream* map);
