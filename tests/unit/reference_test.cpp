// The map stream and the checksum against the plain byte-at-a-time
// reference, on pseudo-random inputs and with failing reads and writes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "test_support.h"
#include "tests/reference/differential.h"
#include "textout/output_stream.h"

int telmcksum_main();

namespace {

const std::string& kExample = test_support::example_map();

// Bytes that matter to the rules, and a few that do not.
const char kAlphabet[] = "ab12-+ \t\n\n\n\r\r\v\f\x1a\xff\x80\0";

std::string random_bytes(std::mt19937& random, std::size_t size) {
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += kAlphabet[pick(random)];
    return bytes;
}

const unsigned kReadSizes[] = {1, 2, 3, 5, 16, 64, 255, 256, 1000};

TEST(Reference, StreamMatchesOnRandomInput) {
    std::mt19937 random(12345);
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = random_bytes(random, random() % 700);
        std::string requests;
        for (unsigned i = random() % 40; i > 0; --i)
            requests += static_cast<char>(random());
        unsigned read_size = kReadSizes[random() % std::size(kReadSizes)];
        int failing_read = round % 4 == 0 ? static_cast<int>(random() % 8) : 0;
        ASSERT_EQ(differential::compare_streams(bytes, read_size, requests, failing_read), "")
            << "round " << round;
    }
}

// A map of wide rows of every printable and high byte, so that the row sums
// run over many whole sixteen-byte steps.
std::string wide_map(std::mt19937& random) {
    std::uniform_int_distribution<int> code(0x20, 0xFF);
    const int width = 16 * 3 + static_cast<int>(random() % 16);
    std::string map = "wide\n" + std::to_string(width) + " 2\nnotes\n";
    for (int block = 0; block < 12; ++block) {
        if (block >= 2) map += "1\n";
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < width; ++i)
                map += static_cast<char>(code(random));
            map += "\r\n";
        }
    }
    return map;
}

// Maps near the example and wide maps: a few bytes changed, put in or
// taken out.
TEST(Reference, ChecksumMatchesOnDamagedMaps) {
    std::mt19937 random(54321);
    for (int round = 0; round < 4000; ++round) {
        std::string map = round % 2 == 0 ? kExample : wide_map(random);
        for (unsigned changes = random() % 4; changes > 0; --changes) {
            std::size_t at = random() % (map.size() + 1);
            std::string byte = random_bytes(random, 1);
            switch (random() % 3) {
                case 0:
                    map.insert(at, byte);
                    break;
                case 1:
                    if (at < map.size()) map.erase(at, 1);
                    break;
                case 2:
                    if (at < map.size()) map[at] = byte[0];
                    break;
            }
        }
        unsigned read_size = kReadSizes[random() % std::size(kReadSizes)];
        ASSERT_EQ(differential::compare_checksums(map, read_size, 0), "") << "round " << round;
    }
}

// The k-th read fails, for every k up to one past the last read: the run
// ends by the rules at that point, and never with a checksum. The damaged
// example would pass with a wrong checksum if a failed read were skipped;
// the last map's last row is one too long, and passes when a failed read
// takes its line feed.
TEST(Reference, EveryFailedReadEndsWithoutAChecksum) {
    std::string damaged = kExample;
    damaged.replace(damaged.find("123\r\n456"), 8, "abc\r\ndef");
    std::string last_row_too_long = "h\n2 1\ns\nwf\n12\n";
    for (int layer = 1; layer < 10; ++layer)
        last_row_too_long += "0\n";
    last_row_too_long += "1\nabc\n";
    for (const std::string& map : {kExample, damaged, last_row_too_long}) {
        for (unsigned read_size : {1u, 7u, 16u, 100u}) {
            fake_platform::reset();
            ASSERT_EQ(differential::compare_checksums(map, read_size, 0), "");
            const int reads = fake_platform::read_count();
            for (int k = 1; k <= reads + 1; ++k) {
                SCOPED_TRACE("read size " + std::to_string(read_size) + ", read " +
                             std::to_string(k) + " failing");
                EXPECT_EQ(differential::compare_checksums(map, read_size, k), "");
                if (k <= reads) {
                    EXPECT_NE(fake_platform::written_to(2), "") << "a checksum";
                }
            }
        }
    }
}

// Runs of rows of every width a row can pass with, over bytes of every
// code, some rows spoilt by a line stop or the wrong length.
TEST(Reference, PlainRowsOfEveryFormMatch) {
    std::mt19937 random(2468);
    for (int round = 0; round < 3000; ++round) {
        const int width = static_cast<int>(random() % 256) - 1;
        std::string bytes;
        for (int row = static_cast<int>(random() % 6); row >= 0; --row) {
            for (int i = 0; i < width; ++i)
                bytes +=
                    static_cast<char>(random() % 8 == 0 ? kAlphabet[random() % sizeof kAlphabet]
                                                        : static_cast<char>(random()));
            bytes += random() % 3 == 0 ? "\r\n" : "\n";
        }
        if (random() % 2 == 0 && !bytes.empty())
            bytes[random() % bytes.size()] = kAlphabet[random() % sizeof kAlphabet];
        if (random() % 4 == 0) bytes.resize(random() % (bytes.size() + 1));
        ASSERT_EQ(differential::compare_plain_rows(bytes, width < 0 ? 0 : width, random() % 8), "")
            << "round " << round;
    }
}

// Narrow rows, several of which share a vector and a step: in each of the
// first rows and the last two, a line end one byte early or late, the
// other line end, or a CR, LF, NUL, tab or end-of-file mark at each offset
// of the row and its line end, the run also cut by `most` at that row; and
// the clean run cut at every byte and by every `most`. The rows hold the
// bytes on either side of the mark and of the signed bytes' edge.
TEST(Reference, NarrowRowsOfEveryFormMatchAtRowBoundaries) {
    const std::string kRowBytes = " wfostdrW!~\x1b\x1c\x7f\x80\xff";
    for (int width : {0, 1, 2, 15, 19, 20, 21, 31, 32, 36, 40, 62, 63, 64, 100, 125, 126, 127}) {
        for (const std::string line_end : {"\n", "\r\n"}) {
            const std::string other_line_end = line_end == "\n" ? "\r\n" : "\n";
            const int stride = width + static_cast<int>(line_end.size());
            const int height = std::max(12, 600 / stride);
            std::vector<std::string> rows;
            for (int r = 0; r < height; ++r) {
                std::string row;
                for (int i = 0; i < width; ++i)
                    row += kRowBytes[static_cast<std::size_t>(r * 7 + i) % kRowBytes.size()];
                rows.push_back(row);
            }
            auto join = [&](int spoilt_row, const std::string& spoilt) {
                std::string bytes;
                for (int r = 0; r < height; ++r)
                    bytes +=
                        r == spoilt_row ? spoilt : rows[static_cast<std::size_t>(r)] + line_end;
                return bytes;
            };
            const std::string clean = join(-1, "");
            for (std::size_t size = 0; size <= clean.size(); ++size)
                ASSERT_EQ(differential::compare_plain_rows(clean.substr(0, size), width, height),
                          "")
                    << "width " << width << ", cut at " << size;
            for (int most = 0; most <= height; ++most)
                ASSERT_EQ(
                    differential::compare_plain_rows(clean, width, static_cast<unsigned>(most)), "")
                    << "width " << width << ", most " << most;
            for (int r : {0, 1, 2, 3, 4, 5, 6, 7, height - 2, height - 1}) {
                const std::string& row = rows[static_cast<std::size_t>(r)];
                std::vector<std::string> spoilt = {
                    row.substr(0, row.empty() ? 0 : width - 1) + line_end, row + "w" + line_end,
                    row + other_line_end};
                for (char special : {'\r', '\n', '\0', '\t', '\x1a'}) {
                    for (int at = 0; at < stride; ++at) {
                        std::string changed = row + line_end;
                        changed[static_cast<std::size_t>(at)] = special;
                        spoilt.push_back(changed);
                    }
                }
                for (const std::string& changed : spoilt) {
                    const std::string bytes = join(r, changed);
                    for (int most : {height, r, r + 1})
                        ASSERT_EQ(differential::compare_plain_rows(bytes, width,
                                                                   static_cast<unsigned>(most)),
                                  "")
                            << "width " << width << ", row " << r << " ["
                            << testing::PrintToString(changed) << "], most " << most;
                }
            }
        }
    }
}

// A CR, CR CR, NUL, end-of-file mark, stray character, line end or long
// line put at each offset around the 16- and 32-byte chunk edges of a row
// and around its line end, with the block ending just before, at and just
// after it.
TEST(Reference, ChecksumMatchesAroundChunkAndBlockEdges) {
    const std::string kSpecials[] = {"\r", "\r\r", std::string(1, '\0'), "\x1a",
                                     "x",  "\n",   std::string(300, 'w')};
    for (int width : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 64, 100, 253, 254}) {
        std::string map = "edges\n" + std::to_string(width) + " 3\nnotes\n";
        std::string row;
        for (int i = 0; i < width; ++i)
            row += " wfostdrW!~A\x80\xff"[i % 14];
        for (int block = 0; block < 12; ++block) {
            if (block >= 2) map += "1\r\n";
            for (int r = 0; r < 3; ++r)
                map += row + (r == 1 ? "\r\n" : "\n");
        }
        // The second row of the first present layer.
        const std::size_t row_start = map.find("1\r\n") + 3 + row.size() + 1;
        std::vector<std::size_t> offsets;
        for (int edge : {0, 16, 32, width}) {
            for (int delta = -2; delta <= 2; ++delta) {
                const int at = edge + delta;
                if (at >= 0 && at <= width + 2) offsets.push_back(static_cast<std::size_t>(at));
            }
        }
        for (const std::string& special : kSpecials) {
            for (std::size_t at : offsets) {
                std::string spoilt = map;
                spoilt.insert(row_start + at, special);
                for (std::size_t block_end :
                     {row_start + at - 1, row_start + at, row_start + at + 1}) {
                    const unsigned read_size = static_cast<unsigned>(block_end);
                    ASSERT_EQ(differential::compare_checksums(spoilt, read_size, 0), "")
                        << "width " << width << ", " << special.size() << "-byte special at " << at
                        << ", block end at " << block_end;
                }
            }
        }
    }
}

// A write that fails loses its own bytes; nothing else changes.
TEST(Reference, EveryFailedWriteLosesOnlyItsBytes) {
    for (bool console : {true, false}) {
        for (const std::string& map : {kExample, std::string("h\n1 1\n")}) {
            auto run = [&](int failing_write) {
                test_support::reset_output();
                fake_platform::set_console(console);
                fake_platform::set_file("MAIN.MAP", map);
                fake_platform::fail_write(failing_write);
                int result = telmcksum_main();
                fake_platform::run_exit_handler();
                return std::pair(result, fake_platform::writes());
            };
            const auto [result, writes] = run(0);
            for (int n = 1; n <= static_cast<int>(writes.size()); ++n) {
                std::vector<fake_platform::WriteCall> expected = writes;
                expected.erase(expected.begin() + (n - 1));
                EXPECT_EQ(run(n), std::pair(result, expected)) << "write " << n << " failing";
            }
        }
    }
}

}  // namespace
