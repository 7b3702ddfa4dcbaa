// The map text rules and the checksum, written again the plain way: one
// byte at a time, straight from the rules, with no buffering to get wrong.
// The fast map stream and the checksum are compared with these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace reference {

class Stream {
  public:
    // `bytes` is the whole file. A read failure can be placed at a byte
    // offset: the data end there for good (a pushed-back byte is still
    // delivered).
    explicit Stream(const std::string& bytes, std::optional<std::size_t> failing_offset = {});

    int fgetc();
    // The line as the line read delivers it, or nothing for a null result.
    std::optional<std::string> fgets(int capacity);
    int scan_pair(std::int32_t* first, std::int32_t* second);
    int scan_one(std::int32_t* value);
    // Everything still to be read, by character reads.
    std::string rest();
    // Whether the failing read was met.
    bool read_failed() const { return read_failed_; }

  private:
    enum class Conversion { kStored, kNoNumber, kNoNumberAtEnd };
    int next_byte();
    int get_char();
    void unget(int c);
    void skip_space();
    Conversion convert(std::int32_t* destination);

    std::string data_;
    std::size_t position_ = 0;
    int pushback_ = -1;
    std::optional<std::size_t> failing_offset_;
    bool read_failed_ = false;
};

struct Outcome {
    std::int32_t checksum;
    std::string message;  // without line-end conversion; empty when none
    bool operator==(const Outcome&) const = default;
};

Outcome calculate(Stream& map);

// Plain rows as the rule gives them (see rows::RowForm; a row with the
// end-of-file mark is not plain): how many of the
// first `most` rows of `bytes` are plain, what they add with the row kind
// `kind` (0 terrain, 1 elevation, 2 hexside), and the length they take.
struct PlainRows {
    std::uint32_t taken = 0;
    std::uint32_t sum = 0;
    std::size_t length = 0;
};
PlainRows take_plain_rows(const std::string& bytes, int width, unsigned most, int kind);

// What the first `width` characters of a row add, one at a time.
std::uint32_t terrain_value(const unsigned char* row, std::int32_t width);
std::uint32_t hexside_value(const unsigned char* row, std::int32_t width);

}  // namespace reference
