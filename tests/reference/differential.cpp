/*
 * Drives fast code and a plain reference over the same bytes and turns the first disagreement into
 * text, or gives an empty string when there is none. The stream and checksum comparisons open the
 * fast side with a read size and the number of a failing read; the reference makes no reads of its
 * own, so that number is first turned into a byte offset. Where row forms are compared, the
 * reference's answer is worked out once and each form is held against it until one differs.
 */
#include "differential.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "reference_map.h"
#include "rows/rows.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/test_support.h"
#include "textin/map_stream.h"

namespace differential {

namespace {

// The index counts requests from 1; for the rest of the data it is the number of requests made.
std::string describe(const char* what, int index, const std::string& fast,
                     const std::string& plain) {
    return std::string(what) + " at request " + std::to_string(index) + ": stream gives [" + fast +
           "], reference [" + plain + "]";
}

// Where the failing read would have begun: each read before it took a whole
// read's bytes, except that the read after a short last one is the read
// that finds the end of the file; there is no read after that.
std::optional<std::size_t> failing_offset(const std::string& bytes, unsigned read_size,
                                          int failing_read) {
    if (failing_read <= 0) return std::nullopt;
    const std::size_t reads_before = static_cast<std::size_t>(failing_read - 1);
    // The offset may equal the size: with 8 bytes and reads of 4, read 3 begins at 8 and is the
    // one that finds the end.
    if (reads_before * read_size <= bytes.size()) return reads_before * read_size;
    // Rounded up, to count a short last read. With 10 bytes and reads of 4, three reads bring
    // data, so a failing read 4 stands at offset 10 and a failing read 5 is never made.
    const std::size_t reads_with_data = (bytes.size() + read_size - 1) / read_size;
    if (reads_before == reads_with_data) return bytes.size();
    return std::nullopt;
}

}  // namespace

std::string compare_streams(const std::string& bytes, unsigned read_size,
                            const std::string& requests, int failing_read) {
    textin::MapStream* fast = test_support::open_map(bytes, read_size, failing_read);
    if (fast == nullptr) return "the map stream did not open";
    reference::Stream plain(bytes, failing_offset(bytes, read_size, failing_read));
    std::string failure;
    int index = 0;
    for (char request_byte : requests) {
        const unsigned request = static_cast<unsigned char>(request_byte);
        ++index;
        switch (request & 3) {
            case 0: {
                // At most 256, the size of the buffer below. Capacity 1 has room for the
                // terminator alone, and the reference then gives an empty line, not null.
                const int capacity = (request >> 2) == 0 ? 256 : static_cast<int>(request >> 2);
                char line[256];
                // The filler is not zero, so a terminator that the stream did not write cannot
                // pass for one in the comparison below.
                std::memset(line, '#', sizeof line);
                const char* result = textin::fgets(line, capacity, fast);
                std::optional<std::string> expected = plain.fgets(capacity);
                std::string got = result == nullptr ? "null" : std::string(line, std::strlen(line));
                if (result != nullptr && result != line) got = "a foreign pointer";
                // The strings got and want end at the first NUL, so the bytes after a NUL are
                // compared here, terminator included. On a difference got becomes longer than
                // want, and the test below fails even where the two agree up to the NUL.
                if (result != nullptr && expected &&
                    std::memcmp(line, expected->data(), expected->size() + 1) != 0)
                    got = "bytes " + std::string(line, expected->size() + 1);
                std::string want =
                    expected ? expected->substr(0, std::strlen(expected->c_str())) : "null";
                if (got != want) failure = describe("line read", index, got, want);
                break;
            }
            case 1: {
                // Both sides start from the same value, so a number that only one of them stores
                // shows as a difference, unless it is 7 itself.
                std::int32_t a = 7, b = 7, c = 7, d = 7;
                int got = textin::fscanf(fast, "%d %d\n", &a, &b);
                int want = plain.scan_pair(&c, &d);
                if (got != want || a != c || b != d)
                    failure = describe(
                        "pair scan", index,
                        std::to_string(got) + " " + std::to_string(a) + " " + std::to_string(b),
                        std::to_string(want) + " " + std::to_string(c) + " " + std::to_string(d));
                break;
            }
            case 2: {
                std::int32_t a = 7, c = 7;
                int got = textin::fscanf(fast, "%d", &a);
                int want = plain.scan_one(&c);
                if (got != want || a != c)
                    failure = describe("scan", index, std::to_string(got) + " " + std::to_string(a),
                                       std::to_string(want) + " " + std::to_string(c));
                break;
            }
            case 3: {
                int got = textin::fgetc(fast);
                int want = plain.fgetc();
                if (got != want)
                    failure = describe("character read", index, std::to_string(got),
                                       std::to_string(want));
                break;
            }
        }
        if (!failure.empty()) break;
    }
    // Results can agree while the two sides stand at different places in the data; reading both to
    // the end shows bytes lost or delivered twice.
    if (failure.empty()) {
        std::string rest;
        for (int c = textin::fgetc(fast); c != -1; c = textin::fgetc(fast))
            rest += char(c);
        std::string expected_rest = plain.rest();
        if (rest != expected_rest) failure = describe("the rest", index, rest, expected_rest);
    }
    // Reached after a difference too, since the loop is left by break and not by return.
    textin::fclose(fast);
    return failure;
}

// Runs calculate with each row form of this build in turn; all must agree
// with the reference.
std::string compare_checksums(const std::string& bytes, unsigned read_size, int failing_read) {
    // Calculated once: it uses the reference stream up, and the outcome serves all the row forms.
    reference::Stream plain(bytes, failing_offset(bytes, read_size, failing_read));
    const reference::Outcome expected = reference::calculate(plain);
    std::string expected_message = expected.message;
    // The reference keeps a bare LF, while the written message is expected with CR LF: "EOF
    // error!\n" becomes "EOF error!\r\n". An empty message is left out because size() - 1 would
    // wrap.
    if (!expected_message.empty()) expected_message.insert(expected_message.size() - 1, "\r");
    std::string failure;
    for (const rows::RowForm* const* form = rows::row_forms(); *form && failure.empty(); ++form) {
        rows::use_row_form(**form);
        textin::MapStream* fast = test_support::open_map(bytes, read_size, failing_read);
        if (fast == nullptr) return "the map stream did not open";
        const std::int32_t checksum = calculate(fast);
        textin::fclose(fast);
        const std::string message = fake_platform::written_to(2);
        if (checksum != expected.checksum || message != expected_message)
            failure = std::string("calculate with the ") + (*form)->name + " rows gives " +
                      std::to_string(checksum) + " [" + message + "], reference " +
                      std::to_string(expected.checksum) + " [" + expected_message + "]";
        else if (fake_platform::writes().size() > 1)
            failure = "more than one message";
    }
    // The choice of form outlasts this call, so the first form is set again for whatever runs
    // next.
    rows::use_row_form(*rows::row_forms()[0]);
    return failure;
}

std::string compare_plain_rows(const std::string& bytes, int width, unsigned most) {
    // The room behind the bytes holds other bytes, as the read buffer does.
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    // For "ab" and width 2 the byte behind the data is now a line end, yet the reference takes no
    // row. A form that looks past end for its line end is found out by this.
    buffer.resize(bytes.size() + rows::kWidestLoad, '\n');
    const unsigned char* begin = buffer.data();
    const unsigned char* end = begin + bytes.size();
    for (rows::RowKind kind :
         {rows::RowKind::kTerrain, rows::RowKind::kElevation, rows::RowKind::kHexside}) {
        // The enum's value is used as the reference's kind, so kTerrain has to stay 0 and kHexside
        // 2.
        const reference::PlainRows expected =
            reference::take_plain_rows(bytes, width, most, static_cast<int>(kind));
        for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form) {
            // Not zero, so that a form which overwrites the sum instead of adding to it differs;
            // the 7 is taken off again below.
            std::uint32_t sum = 7;
            const unsigned char* next = nullptr;
            const std::uint32_t taken =
                (*form)->take_plain_rows(begin, end, width, most, kind, &sum, &next);
            // When no row is taken the reference's length is 0, so next must have been set to
            // begin.
            if (taken != expected.taken || sum - 7 != expected.sum ||
                static_cast<std::size_t>(next - begin) != expected.length)
                return std::string("the ") + (*form)->name + " rows of width " +
                       std::to_string(width) + ", kind " + std::to_string(int(kind)) + ": taken " +
                       std::to_string(taken) + ", sum " + std::to_string(sum - 7) + ", next at " +
                       std::to_string(next - begin) + "; reference " +
                       std::to_string(expected.taken) + ", " + std::to_string(expected.sum) + ", " +
                       std::to_string(expected.length);
        }
    }
    return "";
}

}  // namespace differential
