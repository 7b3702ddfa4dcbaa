// The map's text as the tool's scan reads it: its white space, its
// numbers, and how long a line a read takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace explain::fix::walking {

constexpr char kEndOfFileMark = '\x1a';
// What a line read takes, its line end included.
constexpr std::size_t kLongestLine = 254;

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

inline bool all_space(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_space);
}

// A number as the tool's scan reads it: an optional sign and digits,
// wrapping modulo 2^32. Where it ends, or nothing where there is none.
inline std::optional<std::size_t> number_in(std::string_view text, std::size_t at, int32_t& value) {
    while (at < text.size() && is_space(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t digits = at;
    uint32_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        number = number * 10u + static_cast<uint32_t>(text[at++] - '0');
    if (at == digits) return std::nullopt;
    value = static_cast<int32_t>(negative ? 0u - number : number);
    return at;
}

}  // namespace explain::fix::walking
