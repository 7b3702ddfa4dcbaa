/*
 * Reads map text a byte at a time and works out its checksum. Bytes rise through layers: next_byte
 * gives the pushed-back byte or the next of the data, get_char drops carriage returns, and the
 * line, number and character reads stand on get_char, so they can be mixed at one position.
 * calculate makes these reads in a fixed order and returns at the first error. take_plain_rows
 * works on raw bytes without a stream, but shares the value functions with calculate.
 */
#include "reference_map.h"

#include <cstring>

namespace reference {

namespace {
bool is_space(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// The data end before the first 0x1A byte, or run to the end when there is none. A failing offset
// beyond that mark is never reached, so read_failed stays false.
Stream::Stream(const std::string& bytes, std::optional<std::size_t> failing_offset)
    : data_(bytes.substr(0, bytes.find('\x1a'))), failing_offset_(failing_offset) {}

int Stream::next_byte() {
    if (pushback_ != -1) {
        int c = pushback_;
        pushback_ = -1;
        return c;
    }
    // The read at the failing offset is made even where the data end there:
    // the stream cannot know that before it reads.
    if (failing_offset_ && position_ == *failing_offset_) {
        // The position does not move here, so each later read from the data fails as well.
        read_failed_ = true;
        return -1;
    }
    if (position_ == data_.size()) return -1;
    // Without the cast, byte 0xFF could come out as -1 and pass for the end.
    return static_cast<unsigned char>(data_[position_++]);
}

// Drops one CR and gives the byte after it unseen: "\r\n" gives LF, "\rx" gives x, and "\r\r\n"
// gives CR, then LF.
int Stream::get_char() {
    int c = next_byte();
    return c == '\r' ? next_byte() : c;
}

// There is one slot, so a read must come between two calls. The end is not stored, as -1 marks the
// slot empty; next_byte finds the end again.
void Stream::unget(int c) {
    if (c != -1) pushback_ = c;
}

int Stream::fgetc() {
    return get_char();
}

std::optional<std::string> Stream::fgets(int capacity) {
    std::string line;
    // Dropped CRs take no room. With capacity 4, "abcd\n" comes as "abc", then "d\n".
    while (static_cast<int>(line.size()) < capacity - 1) {
        int c = get_char();
        if (c == -1) {
            // An end after some bytes still gives the partial line; only an end before the first
            // byte gives nothing.
            if (line.empty()) return std::nullopt;
            break;
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return line;
}

void Stream::skip_space() {
    int c;
    do
        c = get_char();
    while (is_space(c));
    unget(c);
}

// As the rules give it: a 64-bit accumulator, reduced modulo 2^32 at the end.
Stream::Conversion Stream::convert(std::int32_t* destination) {
    int c;
    do
        c = get_char();
    while (is_space(c));
    if (c == -1) return Conversion::kNoNumberAtEnd;
    bool negative = c == '-';
    // A sign is used up even when no digit follows: "-x" stores nothing and leaves x as the next
    // byte.
    if (c == '-' || c == '+') c = get_char();
    bool digits = false;
    std::uint64_t accumulator = 0;
    for (; is_digit(c); c = get_char()) {
        // Overflow is harmless, as wrapping at 2^64 keeps the low 32 bits right: 4294967297 is
        // stored as 1.
        accumulator = accumulator * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
    }
    bool at_end = c == -1;
    unget(c);
    if (!digits) return at_end ? Conversion::kNoNumberAtEnd : Conversion::kNoNumber;
    if (negative) accumulator = 0 - accumulator;
    *destination = static_cast<std::int32_t>(static_cast<std::uint32_t>(accumulator));
    return Conversion::kStored;
}

int Stream::scan_pair(std::int32_t* first, std::int32_t* second) {
    Conversion conversion = convert(first);
    if (conversion != Conversion::kStored) return conversion == Conversion::kNoNumberAtEnd ? -1 : 0;
    skip_space();
    // An end of data here gives 1, not -1, because the first number is already stored.
    if (convert(second) != Conversion::kStored) return 1;
    // Passes line ends too, so blank lines and the next line's leading spaces are gone before the
    // next read.
    skip_space();
    return 2;
}

int Stream::scan_one(std::int32_t* value) {
    switch (convert(value)) {
        case Conversion::kStored:
            return 1;
        case Conversion::kNoNumber:
            return 0;
        case Conversion::kNoNumberAtEnd:
            return -1;
    }
    return 0;
}

std::string Stream::rest() {
    std::string bytes;
    for (int c = fgetc(); c != -1; c = fgetc())
        bytes += static_cast<char>(c);
    return bytes;
}

namespace {

// Bytes not listed add nothing and are no error: "w d" adds 2 + 1 + 7 = 10.
int weight(unsigned char c) {
    switch (c) {
        case ' ':
            return 1;
        case 'w':
            return 2;
        case 'f':
            return 3;
        case 'o':
            return 4;
        case 's':
            return 5;
        case 't':
            return 6;
        case 'd':
            return 7;
        case 'r':
            return 8;
        default:
            return 0;
    }
}

// Length up to the first NUL, as strlen measures the line buffer.
std::uint32_t measured(const std::string& line) {
    return static_cast<std::uint32_t>(std::strlen(line.c_str()));
}

}  // namespace

std::uint32_t terrain_value(const unsigned char* row, std::int32_t width) {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < width; ++i)
        sum += static_cast<std::uint32_t>(weight(row[i]));
    return sum;
}

// Bytes from 0x80 up count as negative: 0x80 adds -128 - 32 = -160, modulo 2^32.
std::uint32_t hexside_value(const unsigned char* row, std::int32_t width) {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < width; ++i)
        sum += static_cast<std::uint32_t>(static_cast<std::int8_t>(row[i]) - 32);
    return sum;
}

PlainRows take_plain_rows(const std::string& bytes, int width, unsigned most, int kind) {
    PlainRows rows;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    while (rows.taken < most) {
        const std::size_t start = rows.length;
        // A byte must remain behind the row for its line end. The negative width is ruled out
        // first, before the cast could make it huge.
        if (width < 0 || start + static_cast<std::size_t>(width) >= bytes.size()) break;
        const std::string row = bytes.substr(start, static_cast<std::size_t>(width));
        // The length 4 is given because the set holds a NUL, which would otherwise end it.
        if (row.find_first_of(std::string("\n\r\0\x1a", 4)) != std::string::npos) break;
        std::size_t line_end = start + static_cast<std::size_t>(width);
        // For "ab\r\ncd\n" and width 2 the rows end at lengths 4 and 7. A CR as the last byte
        // stays in place and fails the test below.
        if (bytes[line_end] == '\r' && line_end + 1 < bytes.size()) ++line_end;
        if (bytes[line_end] != '\n') break;
        if (kind == 0) rows.sum += terrain_value(data + start, width);
        if (kind == 2) rows.sum += hexside_value(data + start, width);
        rows.length = line_end + 1;
        ++rows.taken;
    }
    return rows;
}

Outcome calculate(Stream& map) {
    const Outcome eof{-1, "EOF error!\n"};
    std::int32_t width = 0, height = 0, flag = 0;
    if (!map.fgets(256)) return eof;
    const int dimensions = map.scan_pair(&width, &height);
    if (dimensions == -1) return eof;
    // After a full pair the scan has already passed its line end, so this takes the line that
    // follows. It comes before the dimension test, so an end of data here wins over a dimension
    // error.
    if (!map.fgets(256)) return eof;
    if (dimensions < 2) return {-1, "Map dimension error!\n"};
    std::uint32_t sum = static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(height);
    // The line end is counted in, so with reads of at most 255 characters the widest row that can
    // match is 254.
    const std::uint32_t row_length = static_cast<std::uint32_t>(width) + 1;
    enum Block { kTerrain, kElevation, kHexside };
    auto block = [&](Block kind, const char* message) -> std::optional<Outcome> {
        for (std::int32_t row = 0; row < height; ++row) {
            std::optional<std::string> line = map.fgets(256);
            if (!line) return eof;
            // Tested before the row is added up, as the value functions read width bytes
            // unchecked.
            if (measured(*line) != row_length) return Outcome{-1, message};
            const auto* bytes = reinterpret_cast<const unsigned char*>(line->data());
            if (kind == kTerrain) sum += terrain_value(bytes, width);
            if (kind == kHexside) sum += hexside_value(bytes, width);
        }
        return std::nullopt;
    };
    if (auto failure = block(kTerrain, "Hex terrain map error!\n")) return *failure;
    if (auto failure = block(kElevation, "Elevation map error!\n")) return *failure;
    for (int layer = 0; layer < 10; ++layer) {
        const int flags = map.scan_one(&flag);
        if (flags == -1) return eof;
        // scan_one leaves the line end unread, so this takes the rest of the flag's own line.
        if (!map.fgets(256)) return eof;
        // Without a number, flag still holds the previous layer's value, so flags has to be tested
        // too.
        if (flags == 0 || (flag != 0 && flag != 1)) return {-1, "Hexside terrain flag error!\n"};
        if (flag == 0) continue;
        if (auto failure = block(kHexside, "Hexside terrain map error!\n")) return *failure;
    }
    // A line cut short by the failing read can still pass above, such as the rest of the last
    // flag's line, so the failure is asked for here.
    if (map.read_failed()) return eof;
    return {static_cast<std::int32_t>(sum), ""};
}

}  // namespace reference
