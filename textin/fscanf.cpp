/*
 * Scans numbers from the map stream a character at a time. Each step reads one character too far
 * and pushes it back, so the next directive or read starts at it. The conversion's outcome tells
 * the scan whether to go on, and whether the input ended before a first number.
 */
#include "textin/map_stream.h"

namespace textin {

namespace {
// TAB, LF, VT, FF, CR and SPACE; nothing else.
bool is_scan_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
}  // namespace

void MapStream::skip_scan_space() {
    int c;
    do
        c = get_char();
    while (is_scan_space(c));
    // At the end of input this pushes back nothing, so no check is needed.
    unget_char(c);
}

// Decimal only, wrapping modulo 2^32 instead of overflowing.
MapStream::Conversion MapStream::convert_integer(int32_t* destination) {
    int c;
    do
        c = get_char();
    while (is_scan_space(c));
    if (c == kEndOfInput) return Conversion::kNoNumberAtEnd;
    bool negative = c == '-';
    // A sign is consumed for good: after "-x" the scan stops with only "x" pushed back.
    if (c == '-' || c == '+') c = get_char();
    bool has_digits = false;
    uint32_t value = 0;
    for (; is_digit(c); c = get_char()) {
        // Unsigned arithmetic makes the wrap well defined: 4294967297 is stored as 1.
        value = value * 10u + static_cast<uint32_t>(c - '0');
        has_digits = true;
    }
    // Without digits, this tells "-" at the end of input from "-x".
    bool met_end = c == kEndOfInput;
    unget_char(c);
    if (!has_digits) return met_end ? Conversion::kNoNumberAtEnd : Conversion::kNoNumber;
    *destination = static_cast<int32_t>(negative ? 0u - value : value);
    return Conversion::kStored;
}

// Knows the directives "%d" and scan white space; any other one ends the scan.
int MapStream::scan(const char* format, va_list arguments) {
    int stored = 0;
    for (const char* directive = format; *directive != '\0'; ++directive) {
        if (is_scan_space(static_cast<unsigned char>(*directive))) {
            skip_scan_space();
            continue;
        }
        if (directive[0] != '%' || directive[1] != 'd') break;
        // Steps onto the 'd'; the loop's own increment then passes it.
        ++directive;
        switch (convert_integer(va_arg(arguments, int32_t*))) {
            case Conversion::kStored:
                ++stored;
                continue;
            case Conversion::kNoNumberAtEnd:
                // With "%d %d", empty input gives kEndOfInput, while "12" alone gives 1.
                return stored == 0 ? kEndOfInput : stored;
            case Conversion::kNoNumber:
                return stored;
        }
    }
    return stored;
}

int fscanf(MapStream* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = stream->scan(format, arguments);
    va_end(arguments);
    return result;
}

}  // namespace textin
