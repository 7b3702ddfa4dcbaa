/*
 * Rewrites CRs so that each one left stands right before an LF. The text is split at the first
 * end-of-file mark, and each piece goes through one pass that picks its rule from that piece
 * alone. The finders only report, and change nothing.
 */
#include "explain/fix/line_ends.h"

namespace explain::fix {

namespace {

constexpr char kEndOfFileMark = '\x1a';

// The line end that the piece uses most: an editor that converts its line
// ends (to LF inside, to CR LF on saving) holds LF.
std::string_view usual_end(std::string_view piece) {
    std::size_t lf = 0;
    std::size_t crlf = 0;
    for (std::size_t at = piece.find('\n'); at != std::string_view::npos;
         at = piece.find('\n', at + 1))
        ++(at > 0 && piece[at - 1] == '\r' ? crlf : lf);
    // A tie gives CR LF, as does a piece with no LF at all.
    return lf > crlf ? "\n" : "\r\n";
}

void mend_piece(std::string_view piece, std::string& out) {
    const bool cr_only = has_cr_only_lines(piece);
    for (std::size_t at = 0; at < piece.size(); ++at) {
        const char c = piece[at];
        if (c != '\r') {
            out += c;
            continue;
        }
        // Each CR counts here, not each run: "a\r\rb" becomes two line ends, so the blank line
        // survives.
        if (cr_only) {
            out += "\r\n";
            continue;
        }
        std::size_t run_end = at;
        while (run_end < piece.size() && piece[run_end] == '\r')
            ++run_end;
        if (run_end == piece.size()) {
            out += usual_end(piece);
        } else if (piece[run_end] == '\n') {
            out += "\r\n";
            ++run_end;
        }
        // The loop's own step then lands on run_end. A run inside a line has written nothing:
        // "a\r\rb" beside an LF elsewhere becomes "ab".
        at = run_end - 1;
    }
}

}  // namespace

std::size_t find_lone_cr(std::string_view bytes, std::size_t from) {
    for (std::size_t at = bytes.find('\r', from); at != std::string_view::npos;
         at = bytes.find('\r', at + 1))
        if (is_lone_cr(bytes, at)) return at;
    return std::string_view::npos;
}

bool has_cr_only_lines(std::string_view piece) {
    return piece.find('\n') == std::string_view::npos && piece.find('\r') != std::string_view::npos;
}

std::string without_crs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

std::string with_line_ends_mended(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    const std::size_t mark = bytes.find(kEndOfFileMark);
    // Without a mark, npos makes this the whole text.
    mend_piece(bytes.substr(0, mark), out);
    if (mark != std::string_view::npos) mend_piece(bytes.substr(mark), out);
    return out;
}

}  // namespace explain::fix
