// Line ends that every editor counts as the tool does. A CR that no LF
// follows is a line end to some editors and to the language server's
// protocol, and a character of the line to others; the tool drops it and
// reads on. Mended so, every line ends in LF or CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace explain::fix {

// Whether the byte at `at` is a CR that no LF follows (a CR alone, the
// first of CR CR LF, a CR before an end-of-file mark or at the end).
inline bool is_lone_cr(std::string_view bytes, std::size_t at) {
    return bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n');
}

// The first such CR at or after `from`, or npos.
std::size_t find_lone_cr(std::string_view bytes, std::size_t from = 0);

// Whether `piece` (the text before an end-of-file mark, or from it on)
// ends its lines in CR alone, as an old Mac's: it holds a CR and no LF.
bool has_cr_only_lines(std::string_view piece);

// `bytes` with: where the text before an end-of-file mark holds no LF (an
// old Mac's lines), every CR ended as CR LF; otherwise the CRs before an
// LF made one (CR CR LF is CR LF), a CR at the end of the text ended as
// the text's other lines end most (LF or CR LF), and a CR inside a line removed, which the tool
// drops unread. The bytes from the mark on are mended by the same rule, so that no such CR is left
// anywhere.
std::string with_line_ends_mended(std::string_view bytes);

// The text of a line without its CRs.
std::string without_crs(std::string_view text);

}  // namespace explain::fix
