// What one run of the checksum read and judged, recorded by the observer
// that explains a map: after each read it asks the stream where the read
// ended, so the end of the read before is where this one began.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "textin/map_stream.h"

namespace explain {

// A line read takes this many characters at most, its line end included.
constexpr std::size_t kLineRoom = map_checksum::kLineCapacity - 1;
// More than any line read takes, each of its characters after a CR.
constexpr std::size_t kBytesKept = 1024;

// One read of the checksum: where it began and ended, and what it gave.
struct Read {
    MapPart section = MapPart::kHeader;
    int32_t layer = 0;
    uint32_t row = 0;
    bool is_scan = false;
    textin::Position begin = {0, 0};
    textin::Position end = {0, 0};
    // It began inside a line that the read before it cut.
    bool after_piece = false;
    // A line read: whether it stored anything, and what up to a NUL.
    bool delivered = false;
    std::string text;
    // What the line read did, as it tells.
    textin::LineFacts facts = {};
    // A scan: its result and first destination.
    int result = 0;
    int32_t first = 0;
    // The bytes the read took as the file holds them, CRs and NULs
    // included: at most the last kBytesKept of them, for the reads that are
    // kept.
    std::string bytes;

    uint64_t line() const { return begin.lines_ended + 1; }
    uint64_t line_at_end() const { return end.lines_ended + 1; }
    uint64_t raw() const { return end.offset - begin.offset; }
    bool ends_line() const { return !text.empty() && text.back() == '\n'; }
    bool is_piece() const {
        return delivered && !is_scan && facts.end == textin::LineFacts::End::kFull;
    }
    // The line goes on after a NUL that it stored.
    bool has_nul() const { return delivered && !is_scan && facts.stored > text.size(); }
    // CRs dropped where no line feed followed, but the first CR of a CR CR
    // LF line end, whose second CR the row holds.
    uint64_t lone_crs() const {
        const bool cr_cr_lf = ends_line() && text.size() >= 2 && text[text.size() - 2] == '\r';
        return facts.lone_crs - (cr_cr_lf ? 1u : 0u);
    }
    std::string visible() const { return text.substr(0, text.size() - (ends_line() ? 1 : 0)); }
};

struct RowPlace {
    MapPart section;
    int32_t layer;
    uint32_t row;
};

struct Record {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t sum = 0;  // the 32-bit sum, as the checksum adds it
    std::optional<Message> failure;
    Read last;
    Read header;
    Read dimensions;
    Read skipped;
    Read flag;
    // The line of the first row of the block that the run failed in, where
    // a row of it passed.
    uint64_t block_first_line = 0;
    // The first row that passed and looks like a flag line.
    std::optional<RowPlace> flag_like_row;
    // Where the run failed: whether the data go on after its last read,
    // where they end when that is known, and whether at an end-of-file mark.
    bool more_data = false;
    std::optional<uint64_t> data_end;
    bool ended_at_mark = false;
    bool read_failed = false;
    // Up to kBytesKept bytes after the run's last read, where the data go
    // on and the stream holds them.
    std::string bytes_after;
    // The first bytes of the file, as it holds them.
    std::string file_start;
    // W as the dimension line gives it, where the reading on took W from
    // the rows instead.
    std::optional<int32_t> written_width;
};

// The tool's message without its line end.
std::string message_of(Message message);

// A flag line as a person writes one: 0 or 1, blanks around it.
bool looks_like_flag_line(std::string_view text);

}  // namespace explain
