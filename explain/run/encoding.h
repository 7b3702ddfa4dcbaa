// What a file's first bytes say of how its text was saved: with the UTF-8
// mark, or as UTF-16, by its mark or by the NULs that ASCII text saved so
// without a mark holds. One rule for the report's hint, the server's
// comparison with the file on disk and the repair.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace explain {

// The mark that a Windows editor puts before UTF-8 text: for the tool,
// three bytes of the header line.
constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

bool begins_with_utf8_mark(std::string_view bytes);

struct Utf16Form {
    bool little;  // the low byte of each unit first
    bool marked;  // the first two bytes are the mark FF FE or FE FF
};

// Only so many of the first bytes are judged, which the report keeps of
// every file.
constexpr std::size_t kUtf16JudgedBytes = 1024;

// UTF-16 where the bytes begin with FE FF, or with FF FE but not FF FE 00 00
// (the mark of little-endian UTF-32); without a mark where of at least two
// byte pairs, three in four hold a NUL on the same side and not on the
// other (a guess: ASCII text, or Latin-1 letters, in units of two bytes).
std::optional<Utf16Form> utf16_form(std::string_view bytes);

}  // namespace explain
