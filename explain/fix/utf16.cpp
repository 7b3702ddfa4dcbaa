#include "explain/fix/utf16.h"

#include <algorithm>
#include <cstdint>

#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain::fix {

namespace {

uint32_t unit_at(std::string_view bytes, std::size_t at, bool little) {
    const auto low = static_cast<unsigned char>(bytes[at + (little ? 0 : 1)]);
    const auto high = static_cast<unsigned char>(bytes[at + (little ? 1 : 0)]);
    return static_cast<uint32_t>(high) << 8 | low;
}

// UTF-16 as UTF-8: ASCII stays a byte a character. Nothing where it is not
// whole UTF-16 text: an odd byte, a lone surrogate, or a NUL, which no map
// maker types.
std::optional<std::string> from_utf16(std::string_view bytes, bool little) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        uint32_t code = unit_at(bytes, at, little);
        if (code == 0 || (code >= 0xDC00 && code < 0xE000)) return std::nullopt;
        if (code >= 0xD800 && code < 0xDC00) {
            if (at + 4 > bytes.size()) return std::nullopt;
            const uint32_t low = unit_at(bytes, at + 2, little);
            if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        append_utf8(text, code);
    }
    return text;
}

// ASCII text saved as UTF-16 without a mark: at least three units in four
// are ASCII characters in this byte order.
bool looks_like_utf16(std::string_view bytes, bool little) {
    const std::size_t units = bytes.size() / 2;
    if (units < 2) return false;
    std::size_t ascii = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const uint32_t code = unit_at(bytes, at, little);
        ascii += code != 0 && code < 0x80;
    }
    return ascii * 4 >= units * 3;
}

}  // namespace

// The map as text, and how it was read where it is UTF-16; `text` is left
// empty where the map is UTF-16 but not whole UTF-16 text, which is not
// mended at all.
std::optional<Change> decoded(std::string_view map, std::string& text, bool& undecodable) {
    struct Form {
        const char* mark;
        bool little;
        const char* name;
    };
    undecodable = false;
    for (const Form form : {Form{"\xff\xfe", true, "little-endian, with the mark FF FE"},
                            Form{"\xfe\xff", false, "big-endian, with the mark FE FF"},
                            Form{"", true, "little-endian, without a mark"},
                            Form{"", false, "big-endian, without a mark"}}) {
        const std::string_view mark = form.mark;
        if (map.substr(0, mark.size()) != mark) continue;
        const std::string_view units = map.substr(mark.size());
        // Text is mostly ASCII, with a mark or without: where it is not,
        // the mark's two bytes are a map's own.
        if (!looks_like_utf16(units, form.little)) continue;
        std::optional<std::string> read = from_utf16(units, form.little);
        if (!read) {
            undecodable = true;
            return std::nullopt;
        }
        const auto not_ascii = std::count_if(read->begin(), read->end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
        });
        text = std::move(*read);
        std::string what = say(
            "the file is UTF-16 text ({}): written as plain text, a byte a character", form.name);
        if (not_ascii != 0)
            what +=
                say(" (the {} that {} not ASCII as UTF-8, which the tool counts a byte at a "
                    "time)",
                    count_of(static_cast<uint64_t>(not_ascii), "character", "characters"),
                    not_ascii == 1 ? "is" : "are");
        return Change{1, Mend::kEncoding, what};
    }
    return std::nullopt;
}

}  // namespace explain::fix
