// The checksum driver and the map checksum.
#include "checksum/TelmCkSum.h"

#include <stdint.h>

#include "textin/map_stream.h"
#include "textout/output_stream.h"

namespace {

constexpr int kLineCapacity = 256;
constexpr int32_t kLayerCount = 10;
constexpr int32_t kFailure = -1;

constexpr char kEofError[] = "EOF error!\n";

int32_t fail(const char* message) {
    textout::fprintf(&textout::standard_error, message);
    return kFailure;
}

bool read_line(char* line, textin::MapStream* map) {
    return textin::fgets(line, kLineCapacity, map) != nullptr;
}

// Reads the `height` rows of one block, adding what each adds to `sum`. The
// plain rows are taken where they lie; each other row is read as a line,
// measured and added. The message of the first failure, or null.
const char* read_block(char* line, textin::MapStream* map, int32_t width, int32_t height,
                       const char* length_error, textin::RowKind kind, uint32_t* sum) {
    const uint32_t row_length = static_cast<uint32_t>(width) + 1u;
    const uint32_t rows = height > 0 ? static_cast<uint32_t>(height) : 0;
    for (uint32_t row = 0; row < rows; ++row) {
        row += textin::take_plain_rows(map, width, rows - row, kind, sum);
        if (row == rows) break;
        if (!read_line(line, map)) return kEofError;
        if (textin::strlen(line) != row_length) return length_error;
        *sum += textin::row_value(reinterpret_cast<const unsigned char*>(line), width, kind);
    }
    return nullptr;
}

}  // namespace

int32_t calculate(textin::MapStream* map) {
    char line[kLineCapacity];
    int32_t width = 0;
    int32_t height = 0;
    int32_t layer_flag = 0;

    if (!read_line(line, map)) return fail(kEofError);
    const int dimensions = textin::fscanf(map, "%d %d\n", &width, &height);
    if (dimensions == textin::kEndOfInput) return fail(kEofError);
    if (!read_line(line, map)) return fail(kEofError);
    // A text that is not a map must not pass as an empty one: both numbers
    // are needed, judged once the skipped line has been read.
    if (dimensions < 2) return fail("Map dimension error!\n");

    uint32_t sum = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
    const char* error = read_block(line, map, width, height, "Hex terrain map error!\n",
                                   textin::RowKind::kTerrain, &sum);
    if (error == nullptr)
        error = read_block(line, map, width, height, "Elevation map error!\n",
                           textin::RowKind::kElevation, &sum);
    if (error != nullptr) return fail(error);

    for (int32_t layer = 0; layer < kLayerCount; ++layer) {
        const int flags = textin::fscanf(map, "%d", &layer_flag);
        if (flags == textin::kEndOfInput) return fail(kEofError);
        // The rest of the flag line is read before the flag is judged; a
        // line without a number has no flag at all.
        if (!read_line(line, map)) return fail(kEofError);
        if (flags == 0 || (layer_flag != 0 && layer_flag != 1))
            return fail("Hexside terrain flag error!\n");
        if (layer_flag == 0) continue;
        error = read_block(line, map, width, height, "Hexside terrain map error!\n",
                           textin::RowKind::kHexside, &sum);
        if (error != nullptr) return fail(error);
    }
    return static_cast<int32_t>(sum);
}

int main() {
    textout::printf("Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\n");
    textout::printf("Copyright (c) the telmcksum authors.\n");
    textout::printf("Free to use, copy and change; no warranty.\n\n");

    textin::MapStream* map = textin::fopen("main.map", "r");
    if (map == nullptr) {
        textout::fprintf(&textout::standard_error, "Can't find MAIN.MAP file!\n");
        return kFailure;
    }
    int32_t checksum = calculate(map);
    if (checksum != kFailure) textout::printf("Checksum:  %d\n", checksum);
    textin::fclose(map);
    return checksum;
}
