/*
 * Compares a file's bytes on disk with the text the editor holds and words the differences the
 * editor does not show as sentences for the user. hidden_differences fills an OnDisk with those
 * sentences, the way CR CR LF was read and the disk's LF count; cr_cr_lf_in later weighs that
 * reading against a newer text of the buffer, using the kept count. The URI functions stand apart:
 * one decodes a URI to a local path, the others take its last segment to tell whether it names a
 * map.
 */
#include "explain/lsp/disk.h"

#include <algorithm>

#include "explain/fix/line_ends.h"
#include "explain/lsp/edits.h"
#include "explain/run/encoding.h"
#include "explain/run/paths.h"

namespace explain::lsp {

namespace {

// Gives -1 for a character that is no hex digit, so that path_of_uri can test both digits of an
// escape before it combines them.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A CR before CR LF is told as CR CR LF, not as a line end of its own.
bool lone_cr_line_ends(std::string_view bytes) {
    // The search goes on one byte after each find, so a later lone CR still counts after a CR CR
    // LF was passed over: "a\r\r\nb" gives false, "a\r\r\nb\rc" true. For a CR found as the last
    // byte, substr is empty, which differs from CR LF, so it counts as a line end.
    for (std::size_t at = fix::find_lone_cr(bytes); at != std::string::npos;
         at = fix::find_lone_cr(bytes, at + 1))
        if (bytes.substr(at + 1, 2) != "\r\n") return true;
    return false;
}

}  // namespace

std::optional<std::string> path_of_uri(const std::string& uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = kScheme.size(); i < uri.size(); ++i) {
        // Both digits must lie inside the string; a malformed escape, such as "%zz" or a "%4" at
        // the end, is copied as it stands.
        if (uri[i] == '%' && i + 2 < uri.size() && hex_digit(uri[i + 1]) >= 0 &&
            hex_digit(uri[i + 2]) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, a blank. The skip of 2 and the loop's own step together
            // pass the three characters of the escape.
            path += static_cast<char>(hex_digit(uri[i + 1]) * 16 + hex_digit(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // A NUL would end the name short of what the URI names.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // file://host/path: only the local host's files are read.
    if (path.empty() || path[0] != '/') {
        const std::size_t slash = path.find('/');
        if (slash == std::string::npos || path.compare(0, slash, "localhost") != 0)
            return std::nullopt;
        path.erase(0, slash);
    }
    return path;
}

std::string file_name_of(const std::string& uri) {
    const std::size_t slash = uri.find_last_of('/');
    return uri.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool names_map(const std::string& uri) {
    return is_map_name(file_name_of(uri));
}

// Withdraws kTwoLineEnds by counting LFs. For a file of 3 lines ended in CR CR LF, line_feeds is 3
// and the editor shows 6: the reading holds while the buffer has 4 or more, and is dropped at 3.
// The other readings pass through unchanged.
CrCrLfRead OnDisk::cr_cr_lf_in(const std::string& buffer) const {
    if (cr_cr_lf == CrCrLfRead::kTwoLineEnds &&
        static_cast<std::size_t>(std::count(buffer.begin(), buffer.end(), '\n')) <= line_feeds)
        return CrCrLfRead::kNotSo;
    return cr_cr_lf;
}

OnDisk hidden_differences(std::string_view buffer, const std::string& disk) {
    OnDisk on_disk;
    std::vector<std::string>& out = on_disk.told;
    // Equal bytes leave the defaults, with kNotSo as the reading, so cr_cr_lf_in gives kNotSo for
    // later texts too.
    if (buffer == disk) return on_disk;
    const auto marked_utf16 = [](std::string_view bytes) {
        const std::optional<Utf16Form> form = utf16_form(bytes);
        return form && form->marked;
    };
    // A mark is told only where the buffer lacks it, and the else keeps it to one sentence about
    // encoding.
    if (marked_utf16(disk) && !marked_utf16(buffer))
        out.push_back(
            "the file on disk is UTF-16 text (it begins with a byte-order mark), which the "
            "editor shows as plain text: the tool reads it a byte a character and fails; save "
            "it as plain text (ASCII)");
    else if (begins_with_utf8_mark(disk) && !begins_with_utf8_mark(buffer))
        out.push_back(
            "the file on disk begins with a UTF-8 byte-order mark (EF BB BF), which the "
            "editor does not show: the tool reads those 3 bytes as part of the header line; "
            "to save it without the mark, in Neovim or Vim type :set nobomb, in Emacs "
            "C-x RET f utf-8 RET, then save; in VS Code click UTF-8 with BOM in the status "
            "bar, then Save with Encoding, UTF-8");
    if (lone_cr_line_ends(disk) && !lone_cr_line_ends(buffer))
        out.push_back(
            "the file on disk ends its lines in CR alone, which the editor shows as line "
            "ends: DOS drops a CR that is read, so those lines run together for the tool; "
            "to save it with CR LF, in Emacs type C-x RET f dos RET, in Neovim or Vim "
            ":set fileformat=dos, then save; VS Code holds them as CR LF or LF already: save");
    const auto line_feeds = [](std::string_view bytes) {
        return std::count(bytes.begin(), bytes.end(), '\n');
    };
    // The buffer must hold a CR LF but no CR CR LF. One that holds bare LFs is not taken for this
    // case, though the disk has CR CR LF.
    const bool cr_cr_lf_hidden = disk.find("\r\r\n") != std::string::npos &&
                                 buffer.find("\r\r\n") == std::string::npos &&
                                 buffer.find("\r\n") != std::string::npos;
    on_disk.line_feeds = static_cast<std::size_t>(line_feeds(disk));
    if (cr_cr_lf_hidden) {
        // The LF counts tell the two readings apart. For "a\r\r\nb\r\r\n" on disk, with 2 LFs, a
        // buffer "a\r\n\r\nb\r\n\r\n" has 4 and so two line ends; "a\r\nb\r\n" has 2, so the CR is
        // shown as a character.
        const bool two_line_ends = line_feeds(buffer) > line_feeds(disk);
        on_disk.cr_cr_lf = two_line_ends ? CrCrLfRead::kTwoLineEnds : CrCrLfRead::kCrShown;
        // The titles are the constants that repairs gives its quick fixes, so the name quoted here
        // matches the one offered.
        out.push_back(
            std::string("the file on disk ends its lines in CR CR LF, which the editor shows as ") +
            (two_line_ends ? "two line ends, a blank line after each line, and saves so: the tool "
                             "reads a blank line where there is none; the quick fix \"" +
                                 std::string(kSecondLineEndRepairTitle) + "\" removes them"
                           : "a CR at the end of each line and saves so again: the tool reads "
                             "that CR as a character of the line; the quick fix \"" +
                                 std::string(kShownCrRepairTitle) + "\" removes it") +
            ", then save");
    }
    // Said of a file whose lines the tool reads at all as the editor shows them.
    if (out.empty() && !disk.empty() && disk.back() != '\n' && !buffer.empty() &&
        buffer.back() == '\n')
        out.push_back(
            "the file on disk has no line end after its last line, which the editor adds "
            "only when it saves: every row needs one, the last row of the last layer "
            "included");
    return on_disk;
}

}  // namespace explain::lsp
