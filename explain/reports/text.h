// Text for people and for other programs: a map's bytes shown visibly, JSON
// and XML strings, and sentences with numbers in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace explain {

// The bytes with every control byte, backslash, quote and byte of 128 and
// above written as an escape: "wf\r\n", "\x00", "\x1a", "\xe9". A NUL is
// "\x00", never "\0", which a digit after it would make an octal escape.
std::string shown(std::string_view bytes);

// A quoted JSON string. A map's bytes are not text in any encoding, so each
// byte of 128 and above becomes the code point of that number, unless
// `utf8` allows text that is valid UTF-8 through as it is; even then the
// code points that shown_name hides, and every U+FEFF, are written as
// escapes ("\u202e"), so that the value keeps them and no reader shows
// them raw.
std::string json_string(std::string_view bytes, bool utf8 = false);

// Text for an XML attribute or element, shown as shown_name shows it.
std::string xml_text(std::string_view bytes);

bool is_utf8(std::string_view bytes);

// The length of the UTF-8 sequence that starts at `at`, or 0 when none
// does: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view bytes, std::size_t at);

// Code point `code` (at most U+10FFFF) appended as UTF-8.
void append_utf8(std::string& out, uint32_t code);

// One character of a map (a byte, or the bytes of a UTF-8 sequence) as a
// person would name it: "'W'", "a tab", "'é' (U+00E9, 2 bytes)". No
// control character, nor any that shown_name hides, is written as it is:
// "'\u202e' (U+202E, 3 bytes)".
std::string character_name(std::string_view character);

// A file or folder name for a terminal: text as it is, but every control
// character (C0, DEL and C1) and every byte that is not part of valid UTF-8
// written as an escape, so that no name moves the cursor, sets a title or
// starts a line of its own: "e\x1b[2J", "a\nb", "\xe9.map". So are the
// code points that XML 1.0 forbids (U+FFFE, U+FFFF) and the invisible
// format characters that a display obeys (U+061C, U+200E, U+200F, U+2028,
// U+2029, U+202A to U+202E, U+2066 to U+2069, and U+FEFF but at the
// start), as "\u202e", so that no name reverses what follows it.
std::string shown_name(std::string_view bytes);

// A name as a quoted JSON string: valid UTF-8 as it is, each other byte as
// U+FFFD, so that the string never claims characters the name lacks.
std::string json_name(std::string_view bytes);

// The bytes in hexadecimal, two lower-case digits a byte.
std::string hex_bytes(std::string_view bytes);

namespace detail {
inline std::string piece(std::string_view text) {
    return std::string(text);
}
inline std::string piece(const char* text) {
    return text;
}
inline std::string piece(const std::string& text) {
    return text;
}
template <class Number, class = std::enable_if_t<std::is_integral_v<Number>>>
std::string piece(Number number) {
    return std::to_string(number);
}
}  // namespace detail

// `pattern` with each "{}" replaced by the next argument: say("row {} of
// {}", 2, 3). Type-safe where printf is not portable for 64-bit numbers.
template <class... Args>
std::string say(std::string_view pattern, const Args&... args) {
    const std::string pieces[] = {detail::piece(args)..., std::string()};
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
            next < sizeof...(Args)) {
            text += pieces[next++];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// "1 row", "2 rows".
std::string count_of(uint64_t count, std::string_view one, std::string_view many);

}  // namespace explain
