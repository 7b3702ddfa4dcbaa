/*
 * Turns raw bytes into forms that can be shown or embedded: escaped ASCII, names for a terminal,
 * JSON strings, XML text and hexadecimal. utf8_length is the base: it decides what counts as a
 * valid sequence, and code_point relies on that having been checked. is_hidden then settles, for
 * names, single characters and JSON alike, which valid code points are written as escapes.
 * xml_text works on the output of shown_name, and json_name replaces invalid bytes before it hands
 * the text to json_string. The functions keep no state between calls.
 */
#include "explain/reports/text.h"

#include <cstdio>

namespace explain {

namespace {

// Room for any unsigned value in any of the forms, so that no compiler
// can see the escape cut short.
std::string hex_escape(const char* form, unsigned value) {
    char escape[16];
    std::snprintf(escape, sizeof escape, form, value);
    return escape;
}

}  // namespace

// The length of the UTF-8 sequence that starts at `at`, or 0 when none
// does: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    // The bounds of the second byte. The leads E0, ED, F0 and F4 narrow them below, which is
    // enough to shut out overlong forms, surrogates and values past the limit; later bytes take 80
    // to BF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    // C0 and C1 could start nothing but overlong forms of ASCII, so they fall to the last branch,
    // along with lone continuation bytes and F5 and above.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid; testing this first keeps the loop
    // from reading past the end.
    if (at + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 gives C3 A9: its upper bits, 3, go under the mark C0, and its low six, 0x29,
        // under the mark 80.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

uint32_t code_point(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    if (character.size() == 1) return byte(0);
    // The shift leaves the payload of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E2 80 AE gives 2, then 0x80, then 0x202E. A longer input must be a sequence that
    // utf8_length accepted.
    uint32_t value = byte(0) & (0x7Fu >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i)
        value = value << 6 | (byte(i) & 0x3Fu);
    return value;
}

// A code point that no picture may hold raw (XML 1.0 forbids it), or that
// a display obeys unseen: marks that turn the direction of what follows or
// break a line where none is, and a byte-order mark past the start.
bool is_hidden(uint32_t value, bool at_start) {
    switch (value) {
        case 0x061C:  // the Arabic letter mark
        case 0x200E:  // the left-to-right and right-to-left marks
        case 0x200F:
        case 0x2028:  // the line and paragraph separators
        case 0x2029:
        case 0xFFFE:  // not characters, which XML forbids
        case 0xFFFF:
            return true;
        case 0xFEFF:
            return !at_start;
        default:
            // The embeddings, overrides and isolates.
            return (value >= 0x202A && value <= 0x202E) || (value >= 0x2066 && value <= 0x2069);
    }
}

// The escape a hidden code point is shown as: "\u202e".
std::string hidden_escape(uint32_t value) {
    // Four digits are enough, since no code point that is_hidden accepts is above U+FFFF.
    return hex_escape("\\u%04x", value);
}

}  // namespace

std::string character_name(std::string_view character) {
    // The character must not be empty, as its first byte is read at once.
    const auto byte = static_cast<unsigned char>(character[0]);
    switch (byte) {
        case '\t':
            return "a tab";
        case ' ':
            return "a blank";
        case 0x7F:
            return "the control byte DEL (0x7f)";
        default:
            break;
    }
    if (byte < 0x20) return "the control byte " + hex_escape("0x%02x", byte);
    if (byte < 0x80) return "'" + std::string(character) + "'";
    // A byte of 128 or above that stands alone is no valid sequence. This has to come before
    // code_point, which would hand the byte back as if it were a code point.
    if (character.size() == 1)
        return "the byte " + hex_escape("0x%02x", byte) + ", which is not UTF-8";
    const uint32_t value = code_point(character);
    const std::string bytes = say("{} bytes", character.size());
    if (value == 0xFEFF)
        return "the byte-order mark U+FEFF, which editors do not show (" + bytes + ")";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
    // A C1 control would drive the terminal.
    if (value < 0xA0) return say("the control character {} ({})", code, bytes);
    // Where it stands alone, it is not at the start of anything.
    if (is_hidden(value, false)) return say("'{}' ({}, {})", hidden_escape(value), code, bytes);
    return say("'{}' ({}, {})", std::string(character), code, bytes);
}

std::string shown(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '"':
                text += "\\\"";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F)
                    text += hex_escape("\\x%02x", byte);
                else
                    text += c;
        }
    }
    return text;
}

bool is_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_length(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string shown_name(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = utf8_length(bytes, i);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        // After an invalid byte the scan goes on at the very next one, so a valid sequence behind
        // it is kept. A C1 control is valid UTF-8 but is escaped as its two bytes: U+009B gives
        // "\xc2\x9b".
        if (length == 0 || c1 || byte < 0x20 || byte == 0x7F) {
            const std::size_t count = c1 ? 2 : 1;
            for (std::size_t j = 0; j < count; ++j) {
                const char c = bytes[i + j];
                text += c == '\n'   ? std::string("\\n")
                        : c == '\r' ? std::string("\\r")
                        : c == '\t' ? std::string("\\t")
                                    : hex_escape("\\x%02x", static_cast<unsigned char>(c));
            }
            i += count;
            continue;
        }
        const uint32_t value = code_point(bytes.substr(i, length));
        if (is_hidden(value, i == 0))
            text += hidden_escape(value);
        else
            text.append(bytes.substr(i, length));
        i += length;
    }
    return text;
}

std::string json_name(std::string_view bytes) {
    std::string valid;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_length(bytes, i);
        if (length == 0) {
            // One U+FFFD stands for one bad byte, not for a run of them. The result is valid
            // UTF-8, so json_string below does not fall back to escaping byte by byte.
            valid += "\xef\xbf\xbd";
            ++i;
        } else {
            valid.append(bytes.substr(i, length));
            i += length;
        }
    }
    return json_string(valid, true);
}

std::string hex_bytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes)
        text += hex_escape("%02x", static_cast<unsigned char>(c));
    return text;
}

std::string json_string(std::string_view bytes, bool utf8) {
    const bool as_is = utf8 && is_utf8(bytes);
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !as_is)) {
            text += hex_escape("\\u%04x", byte);
        } else if (byte >= 0x80) {
            // The string's value keeps the character; only its form is an
            // escape, so that no reader shows it raw.
            const std::size_t length = utf8_length(bytes, i);
            const uint32_t value = code_point(bytes.substr(i, length));
            if (is_hidden(value, false) || value == 0xFEFF)
                text += hidden_escape(value);
            else
                text.append(bytes.substr(i, length));
            // The loop's own step adds the last one. length is not 0 here, because as_is holds
            // only when the whole string is valid and i stands at the start of a sequence.
            i += length - 1;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string xml_text(std::string_view bytes) {
    std::string text;
    // The bytes are made visible first and the XML marks escaped after. The escapes that
    // shown_name writes hold none of the four marks, so the two steps do not disturb each other.
    for (const char c : shown_name(bytes)) {
        switch (c) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '"':
                text += "&quot;";
                break;
            default:
                text += c;
        }
    }
    return text;
}

std::string count_of(uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace explain
