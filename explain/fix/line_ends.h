// Line ends that every editor counts as the tool does. A CR that no LF
// follows is a line end to some editors and to the language server's
// protocol, and a character of the line to others; the tool drops it and
// reads on. Mended so, every line ends in LF or CR LF.
#pragma once

#include <string>
#include <string_view>

namespace explain::fix {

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
