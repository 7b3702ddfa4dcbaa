#include "explain/run/places.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace explain {

namespace {

// The characters of a scan's bytes as the stream delivers them: a CR is
// dropped in favour of the byte after it, and each LF delivered ends a line.
class Delivered {
  public:
    Delivered(std::string_view bytes, uint64_t lines_ended)
        : bytes_(bytes), lines_ended_(lines_ended) {}

    struct Number {
        std::size_t begin;  // its sign or first digit
        std::size_t end;    // past its last digit
        uint64_t line;
    };

    // The next number, after the scan white space before it, as the scan's
    // "%d" takes it; nothing where none stands there.
    std::optional<Number> number() {
        int c = next();
        while (c == ' ' || (c >= '\t' && c <= '\r'))
            c = next();
        if (c < 0) return std::nullopt;
        const Number found = {at_ - 1, 0, lines_ended_ + 1};
        if (c == '-' || c == '+') c = next();
        std::size_t end = 0;
        for (; c >= '0' && c <= '9'; c = next())
            end = at_;
        if (end == 0) return std::nullopt;
        // The character after it is the next read's, as the scan puts it
        // back; a number holds no LF.
        at_ = end;
        lines_ended_ = found.line - 1;
        return Number{found.begin, end, found.line};
    }

  private:
    int next() {
        if (at_ == bytes_.size()) return -1;
        int c = static_cast<unsigned char>(bytes_[at_++]);
        if (c == '\r') {
            if (at_ == bytes_.size()) return -1;
            c = static_cast<unsigned char>(bytes_[at_++]);
        }
        if (c == '\n') ++lines_ended_;
        return c;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    uint64_t lines_ended_;
};

// The line of the read's last byte: a read that ends in a line feed ends
// the line it stands on.
uint64_t last_line_of(const Read& read) {
    const bool line_end = !read.is_scan && read.facts.end == textin::LineFacts::End::kLineFeed;
    return read.end.lines_ended + (line_end ? 0 : 1);
}

}  // namespace

Place line_place(MapPart part, int32_t layer, const Read& read) {
    return {part, layer, read.line(), last_line_of(read), read.begin.offset, read.end.offset, 0};
}

std::vector<Place> number_places(const Read& scan, int numbers) {
    std::vector<Place> places;
    if (scan.bytes.size() != scan.raw()) return places;
    Delivered delivered(scan.bytes, scan.begin.lines_ended);
    for (int k = 0; k < numbers; ++k) {
        const auto number = delivered.number();
        if (!number) break;
        const uint64_t begin = scan.begin.offset + number->begin;
        const uint64_t end = scan.begin.offset + number->end;
        if (!places.empty() && places.back().last_line == number->line)
            places.back().end = end;
        else
            places.push_back({MapPart::kDimensions, 0, number->line, number->line, begin, end, 0});
    }
    return places;
}

Place flag_place(const Read& scan, const Read& rest) {
    // The scan took white space, then the number: the bytes kept of it are
    // its end, and hold the number whole.
    const uint64_t kept_from = scan.end.offset - scan.bytes.size();
    Delivered delivered(scan.bytes, scan.end.lines_ended);
    const auto number = delivered.number();
    const uint64_t begin = number ? kept_from + number->begin : scan.end.offset;
    return {MapPart::kFlag,  scan.layer, scan.line_at_end(), last_line_of(rest), begin,
            rest.end.offset, 0};
}

}  // namespace explain
