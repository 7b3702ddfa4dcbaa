#include "differential.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "checksum/TelmCkSum.h"
#include "checksum/row_values.h"
#include "reference_map.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/test_support.h"
#include "textin/map_stream.h"

namespace differential {

namespace {

std::string describe(const char* what, int index, const std::string& fast,
                     const std::string& plain) {
    return std::string(what) + " at request " + std::to_string(index) + ": stream gives [" + fast +
           "], reference [" + plain + "]";
}

std::optional<std::size_t> failing_offset(unsigned read_size, int failing_read) {
    if (failing_read <= 0) return std::nullopt;
    return static_cast<std::size_t>(failing_read - 1) * read_size;
}

}  // namespace

std::string compare_streams(const std::string& bytes, unsigned read_size,
                            const std::string& requests, int failing_read) {
    textin::MapStream* fast = test_support::open_map(bytes, read_size, failing_read);
    if (fast == nullptr) return "the map stream did not open";
    reference::Stream plain(bytes, failing_offset(read_size, failing_read));
    std::string failure;
    int index = 0;
    for (char request_byte : requests) {
        const unsigned request = static_cast<unsigned char>(request_byte);
        ++index;
        switch (request & 3) {
            case 0: {
                const int capacity = (request >> 2) == 0 ? 256 : static_cast<int>(request >> 2);
                char line[256];
                std::memset(line, '#', sizeof line);
                const char* result = textin::fgets(line, capacity, fast);
                std::optional<std::string> expected = plain.fgets(capacity);
                std::string got = result == nullptr ? "null" : std::string(line, std::strlen(line));
                if (result != nullptr && result != line) got = "a foreign pointer";
                if (result != nullptr && expected &&
                    std::memcmp(line, expected->data(), expected->size() + 1) != 0)
                    got = "bytes " + std::string(line, expected->size() + 1);
                std::string want =
                    expected ? expected->substr(0, std::strlen(expected->c_str())) : "null";
                if (got != want) failure = describe("line read", index, got, want);
                break;
            }
            case 1: {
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
    if (failure.empty()) {
        std::string rest;
        for (int c = textin::fgetc(fast); c != -1; c = textin::fgetc(fast))
            rest += char(c);
        std::string expected_rest = plain.rest();
        if (rest != expected_rest) failure = describe("the rest", index, rest, expected_rest);
    }
    textin::fclose(fast);
    return failure;
}

std::string compare_checksums(const std::string& bytes, unsigned read_size, int failing_read) {
    textin::MapStream* fast = test_support::open_map(bytes, read_size, failing_read);
    if (fast == nullptr) return "the map stream did not open";
    const std::int32_t checksum = calculate(fast);
    textin::fclose(fast);
    std::string message = fake_platform::written_to(2);
    reference::Stream plain(bytes, failing_offset(read_size, failing_read));
    reference::Outcome expected = reference::calculate(plain);
    std::string expected_message = expected.message;
    if (!expected_message.empty()) expected_message.insert(expected_message.size() - 1, "\r");
    if (checksum != expected.checksum || message != expected_message)
        return "calculate gives " + std::to_string(checksum) + " [" + message + "], reference " +
               std::to_string(expected.checksum) + " [" + expected_message + "]";
    if (fake_platform::writes().size() > 1) return "more than one message";
    return "";
}

std::string compare_row_values(const unsigned char (&row)[256], int width) {
    struct Form {
        const char* name;
        std::uint32_t (*terrain)(const unsigned char*, std::int32_t);
        std::uint32_t (*hexside)(const unsigned char*, std::int32_t);
    };
    const Form forms[] = {
        {"plain", row_values::plain::terrain_value, row_values::plain::hexside_value},
#if TELMCKSUM_HOST_SIMD && defined(__SSE2__)
        {"sse2", row_values::sse2::terrain_value, row_values::sse2::hexside_value},
#endif
    };
    const std::uint32_t terrain = reference::terrain_value(row, width);
    const std::uint32_t hexside = reference::hexside_value(row, width);
    for (const Form& form : forms) {
        const std::uint32_t got_terrain = form.terrain(row, width);
        const std::uint32_t got_hexside = form.hexside(row, width);
        if (got_terrain != terrain || got_hexside != hexside)
            return std::string(form.name) + " row sums of width " + std::to_string(width) +
                   " give " + std::to_string(got_terrain) + " and " + std::to_string(got_hexside) +
                   ", reference " + std::to_string(terrain) + " and " + std::to_string(hexside);
    }
    return "";
}

}  // namespace differential
