// The plain loops of the row work: a byte at a time, on every CPU. They are
// what the DOS build runs, and what every vector form is compared with.
#include "rows/rows.h"

namespace rows {

namespace {

uint32_t byte_value(unsigned char c, RowKind kind) {
    switch (kind) {
        case RowKind::kTerrain:
            return kTerrainWeights.of[c];
        case RowKind::kHexside:
            // The code as a signed byte, minus 32.
            return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)) - 32);
        case RowKind::kElevation:
            break;
    }
    return 0;
}

// A row that holds the end-of-file mark is not plain: the data end there.
bool is_line_stop(unsigned char c) {
    return c == '\n' || c == '\r' || c == '\0' || c == kEndOfFileMark;
}

uint32_t take_plain_rows(const unsigned char* bytes, const unsigned char* end, int32_t width,
                         uint32_t most, RowKind kind, uint32_t* sum, const unsigned char** next) {
    const unsigned char* row = bytes;
    uint32_t taken = 0;
    uint32_t total = 0;
    while (taken < most && end - row > width) {
        uint32_t value = 0;
        int32_t i = 0;
        for (; i < width && !is_line_stop(row[i]); ++i)
            value += byte_value(row[i], kind);
        if (i < width) break;
        const unsigned char* after = after_line_end(row + width, end);
        if (after == nullptr) break;
        total += value;
        row = after;
        ++taken;
    }
    *sum += total;
    *next = row;
    return taken;
}

}  // namespace

const RowForm kPlainRows = {"plain", take_plain_rows};

uint32_t row_value(const unsigned char* row, int32_t width, RowKind kind) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < width; ++i)
        sum += byte_value(row[i], kind);
    return sum;
}

}  // namespace rows
