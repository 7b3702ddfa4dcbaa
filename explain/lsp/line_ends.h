// Where the protocol's lines end, one rule for the text whole (Text), split
// at a gap (Text::Gap) and in chunks (Text::Chunks): at an LF, or at a CR
// that no LF follows; CR LF ends at its LF. And where a line's text ends
// before its line end, for those lines and for the tool's (Layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace explain::lsp {

// Whether `byte` ends a line, `lf_follows()` whether an LF comes after it
// (asked of a CR only: asked of every byte, a 1M-line map of 21 MB took
// 9.9 ms to index, 6.2 ms so).
template <class LfFollows>
bool ends_line(char byte, LfFollows lf_follows) {
    return byte == '\n' || (byte == '\r' && !lf_follows());
}

inline bool ends_line(std::string_view bytes, std::size_t at) {
    return ends_line(bytes[at], [&] { return at + 1 < bytes.size() && bytes[at + 1] == '\n'; });
}

// The line ends among the bytes from `from` to `to`: where the line after
// each starts, and each CR alone (a line end to the protocol, a character
// of its line to the tool).
inline void find_line_ends(std::string_view bytes, std::size_t from, std::size_t to,
                           std::vector<uint64_t>& starts, std::vector<uint64_t>& lone_crs) {
    for (std::size_t at = from; at < to; ++at) {
        if (!ends_line(bytes, at)) continue;
        if (bytes[at] == '\r') lone_crs.push_back(at);
        starts.push_back(at + 1);
    }
}

// Where a line's text ends, before its line end: the line from `start`,
// the next from `next_start`, `byte_at` the text's byte at an offset.
template <class ByteAt>
uint64_t line_text_end(uint64_t start, uint64_t next_start, ByteAt byte_at) {
    uint64_t end = next_start;
    if (end > start && byte_at(end - 1) == '\n') --end;
    if (end > start && byte_at(end - 1) == '\r') --end;
    return end;
}

}  // namespace explain::lsp
