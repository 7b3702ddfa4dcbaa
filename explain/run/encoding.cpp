/*
 * Tells from a file's first bytes whether its text has the UTF-8 mark or is UTF-16, trying marks
 * before counting NULs.
 */
#include "explain/run/encoding.h"

#include <algorithm>

namespace explain {

bool begins_with_utf8_mark(std::string_view bytes) {
    return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
}

std::optional<Utf16Form> utf16_form(std::string_view bytes) {
    bytes = bytes.substr(0, kUtf16JudgedBytes);
    const auto begins = [bytes](std::string_view mark) {
        return bytes.substr(0, mark.size()) == mark;
    };
    // Must precede the next test, which these bytes would also pass; the length 4 keeps the NULs
    // in the view.
    if (begins(std::string_view("\xff\xfe\0\0", 4))) return std::nullopt;
    if (begins("\xff\xfe")) return Utf16Form{true, true};
    if (begins("\xfe\xff")) return Utf16Form{false, true};
    const std::size_t pairs = bytes.size() / 2;
    if (pairs < 2) return std::nullopt;
    std::size_t nul_first = 0;
    std::size_t nul_second = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        // A pair of two NULs counts for neither side. Of 4 pairs, 3 must agree: 12 against 12
        // passes.
        nul_first += bytes[at] == '\0' && bytes[at + 1] != '\0';
        nul_second += bytes[at] != '\0' && bytes[at + 1] == '\0';
    }
    // At most one side can hold three in four.
    if (std::max(nul_first, nul_second) * 4 < pairs * 3) return std::nullopt;
    return Utf16Form{nul_second > nul_first, false};
}

}  // namespace explain
