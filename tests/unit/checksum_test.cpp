// The map checksum on small maps, and the driver's output order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "fake_platform.h"
#include "test_support.h"
#include "textout/output_stream.h"

int telmcksum_main();

namespace {

using namespace std::string_literals;
using fake_platform::WriteCall;

// Lines of the example map, without their line ends.
std::vector<std::string> example_lines() {
    const std::string& bytes = test_support::example_map();
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// Ends the last line too, so with the default end this undoes example_lines. Passing "\n" gives
// the same map with bare line feeds.
std::string join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + end;
    return bytes;
}

// Counts lines from 1, with no range check. The text may itself hold line ends or the 0x1A mark:
// example_with(2, "\r\n \t\r\n3 2") puts two blank lines ahead of the dimensions and moves the
// later lines down by two.
std::string example_with(int line_number, const std::string& text) {
    std::vector<std::string> lines = example_lines();
    lines[line_number - 1] = text;
    return join(lines);
}

// Also counts from 1: example_from(4) starts at the first hex terrain row, so a case can write its
// own header, dimensions and skipped line.
std::string example_from(int line_number) {
    std::vector<std::string> lines = example_lines();
    lines.erase(lines.begin(), lines.begin() + (line_number - 1));
    return join(lines);
}

// Makes one flag line per character, whatever the argument's length. Cases that write one layer
// flag by hand pass nine characters here, to reach the ten layers that calculate reads.
std::string flags(const std::string& ten) {
    std::string bytes;
    // The s suffix makes the line feed a std::string; with a plain literal, flag + "\n" would be
    // pointer arithmetic.
    for (char flag : ten)
        bytes += flag + "\n"s;
    return bytes;
}

// Ten absent layers. Like kW254 this is built at run time, so it must stand above kCases, whose
// maps are put together from it.
const std::string kNoLayers = flags("0000000000");

std::string repeated(const std::string& text, int times) {
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += text;
    return bytes;
}

// The example with the line end of its tenth flag line taken away.
std::string example_cut_after_last_flag() {
    std::string bytes = join(example_lines());
    // The 2 bytes removed are the CR LF that join puts after the last line. The text then stops on
    // the digit of the tenth flag, which gives an EOF error, while one more blank makes the same
    // flag pass.
    return bytes.substr(0, bytes.size() - 2);
}

// One map and what calculate must make of it. A failure is -1 with a message; -1 with an empty
// message is a true sum, as for dimensions 2147483647 and -2147483648.
struct Case {
    const char* name;
    // A std::string, so that a map can hold NUL bytes. A literal with a NUL inside needs the s
    // suffix, since conversion from a plain literal stops at the first NUL.
    std::string map;
    std::int32_t checksum;
    const char* message;
};

// The widest row that passes. A row must read as width + 1 characters, and one read takes at most
// 255. In the long-line case, 509 letters and a line feed therefore come as two pieces of 255,
// which count as two full rows.
const std::string kW254(254, 'w');

// The sums can be worked by hand: width, plus row count, plus a weight for each terrain character,
// plus the values in the present hexside layers. A w weighs 2, hence 254 + 1 + 2 * 254. A hexside
// character counts as its signed value less 32: x gives 120 - 32 = 88, = gives 61 - 32 = 29, and
// byte 0x80 gives -128 - 32 = -160. The character after the row's width, such as the ! of x=x!,
// makes up the length and is not counted.
const Case kCases[] = {
    // The example map and the variants that keep its checksum.
    {"example", join(example_lines()), 364, ""},
    {"example_lf", join(example_lines(), "\n"), 364, ""},
    {"example_mark_after_end",
     join(example_lines()) + "\x1a"
                             "junk",
     364, ""},
    {"example_more_after_end", join(example_lines()) + "1\nxx\n", 364, ""},
    {"example_blank_lines_before_scans", example_with(2, "\r\n \t\r\n3 2"), 364, ""},
    {"example_blank_lines_before_flags", example_with(12, "\r\n\r\n  1"), 364, ""},
    {"example_skipped_text_on_dimension_line",
     [] {
         std::vector<std::string> lines = example_lines();
         lines[1] = "3 2 Notes";
         // Notes, the rest of the dimension line, now serves as the skipped line, so the old third
         // line has to go or it would be read as a terrain row.
         lines.erase(lines.begin() + 2);
         return join(lines);
     }(),
     364, ""},
    {"example_elevation_contents_count_nothing", example_with(6, "wwr"), 364, ""},
    {"example_flag_text_ignored", example_with(8, "1 extra words"), 364, ""},
    {"example_flag_written_01", example_with(8, "01"), 364, ""},
    {"example_flag_written_plus_1", example_with(12, "+1"), 364, ""},
    {"example_header_of_255_then_scan", std::string(255, 'h') + " 3 2\nNotes\n" + example_from(4),
     364, ""},
    {"example_cr_inside_row_dropped", example_with(4, "w\rfo"), 364, ""},
    // One case for each message.
    {"empty_file", "", -1, "EOF error!\r\n"},
    {"mark_first", "\x1a" + join(example_lines()), -1, "EOF error!\r\n"},
    {"ends_after_header", "Example map\r\n", -1, "EOF error!\r\n"},
    {"ends_after_first_integer", "Example map\r\n3", -1, "EOF error!\r\n"},
    {"ends_after_second_integer", "Example map\r\n3 2\r\n", -1, "EOF error!\r\n"},
    {"ends_inside_a_block", example_with(7, "\x1a"), -1, "EOF error!\r\n"},
    {"last_row_cut_short", example_with(7, "456\x1a"), -1, "Elevation map error!\r\n"},
    {"tenth_flag_without_line_feed", example_cut_after_last_flag(), -1, "EOF error!\r\n"},
    {"tenth_flag_before_mark", example_cut_after_last_flag() + "\x1a\r\n", -1, "EOF error!\r\n"},
    {"tenth_flag_then_blank", example_cut_after_last_flag() + " ", 364, ""},
    {"elevation_row_short", example_with(6, "12"), -1, "Elevation map error!\r\n"},
    {"flag_two", example_with(11, "2"), -1, "Hexside terrain flag error!\r\n"},
    {"flag_minus_one", example_with(11, "-1"), -1, "Hexside terrain flag error!\r\n"},
    {"hex_terrain_row_long", example_with(5, "W t "), -1, "Hex terrain map error!\r\n"},
    {"hexside_row_short", example_with(13, "+-"), -1, "Hexside terrain map error!\r\n"},
    // Layout rules.
    {"blank_line_before_first_row", example_with(4, "\r\nwfo"), -1, "Hex terrain map error!\r\n"},
    {"blank_line_between_rows", example_with(5, "\r\nW t"), -1, "Hex terrain map error!\r\n"},
    {"empty_skipped_line_shifts_blocks", example_with(3, ""), -1, "Elevation map error!\r\n"},
    {"row_ended_cr_cr_lf", example_with(4, "wfo\r"), -1, "Hex terrain map error!\r\n"},
    {"nul_inside_row", example_with(4, "w\0o"s), -1, "Hex terrain map error!\r\n"},
    {"rest_of_present_flag_line_too_long", example_with(8, "1" + std::string(255, ' ')), -1,
     "Hexside terrain map error!\r\n"},
    // A line on which a scan finds no number: not a map.
    {"flag_line_without_number", example_with(11, "x"), -1, "Hexside terrain flag error!\r\n"},
    {"first_flag_line_without_number", "h\n1 1\ns\nw\ne\nx\n" + flags("000000000"), -1,
     "Hexside terrain flag error!\r\n"},
    {"flag_sign_without_digit", example_with(8, "- 1"), -1, "Hexside terrain flag error!\r\n"},
    {"last_flag_without_number_then_end",
     example_cut_after_last_flag().substr(0, example_cut_after_last_flag().size() - 1) + "x", -1,
     "Hexside terrain flag error!\r\n"},
    {"dimensions_missing", "h\nx y\n" + kNoLayers, -1, "Map dimension error!\r\n"},
    {"row_count_missing", "h\n3 x\nskip\n" + kNoLayers, -1, "Map dimension error!\r\n"},
    {"row_count_missing_then_end", "h\n3 x", -1, "Map dimension error!\r\n"},
    {"dimension_text_then_end", "h\nx", -1, "Map dimension error!\r\n"},
    {"row_count_missing_at_end", "h\n3 ", -1, "EOF error!\r\n"},
    {"text_not_a_map", "Name:\tcat\nUmask:\t0022\nState:\tR (running)\n", -1,
     "Map dimension error!\r\n"},
    {"nul_bytes_not_a_map", std::string(1000, '\0'), -1, "Map dimension error!\r\n"},
    // Dimensions and limits.
    {"no_rows_anywhere", "h\n300 0\nskip\n" + flags("1010011000"), 300, ""},
    {"negative_row_count", "h\n3 -2\nskip\n" + flags("1111111111"), 1, ""},
    {"width_zero", "h\n0 2\nskip\n\n\n\n\n1\n\n\n" + flags("000000000"), 2, ""},
    {"width_minus_one_needs_nul", "h\n-1 1\nskip\n\0abc\n\0\n"s + kNoLayers, 0, ""},
    {"width_minus_one_present_layers_add_nothing",
     "h\n-1 1\nskip\n\0\n\0\n"s + repeated("1\n\0\n"s, 10), 0, ""},
    {"width_minus_two", "h\n-2 1\nskip\nx\n", -1, "Hex terrain map error!\r\n"},
    {"width_254_passes",
     "h\n254 1\nskip\n" + kW254 + "\n" + std::string(254, '9') + "\n" + kNoLayers,
     254 + 1 + 2 * 254, ""},
    {"width_254_long_line_in_pieces",
     "h\n254 2\nskip\n" + std::string(509, 'w') + "\n" + kW254 + "\n" + kW254 + "\n" + kNoLayers,
     254 + 2 + 4 * 254, ""},
    {"width_255_fails", "h\n255 1\nskip\n" + std::string(255, 'w') + "\n", -1,
     "Hex terrain map error!\r\n"},
    // Weights and hexside values.
    {"terrain_weights", "h\n12 1\nskip\n wfostdrW0\x80\xff\nelevation...\n" + kNoLayers,
     12 + 1 + 36, ""},
    {"hexside_values_print_negative",
     "h\n9 1\nskip\nXXXXXXXXX\nXXXXXXXXX\n1\n \t\xc8\x7f\x80\xff~A!\n" + flags("000000000"),
     9 + 1 - 81, ""},
    {"blank_hexside_row_adds_nothing", "h\n3 1\ns\nOOO\nOOO\n1\n   \n" + flags("000000000"), 4, ""},
    {"last_row_without_line_feed_passes_with_w_plus_1",
     "h\n3 1\ns\nOOO\nOOO\n" + flags("000000000") + "1\nx=x!", 4 + 88 + 29 + 88, ""},
    {"last_row_without_line_feed_fails_with_w",
     "h\n3 1\ns\nOOO\nOOO\n" + flags("000000000") + "1\nx=x", -1, "Hexside terrain map error!\r\n"},
    // Wrap-around, and a sum of exactly -1, which is silent.
    {"sum_wraps", "h\n-1 -2147483648\nskip\n" + kNoLayers, 2147483647, ""},
    {"sum_of_minus_one_is_silent", "h\n2147483647 -2147483648\nskip\n" + kNoLayers, -1, ""},
};

class ChecksumTest : public ::testing::Test {
  protected:
    void SetUp() override { fake_platform::reset(); }
};

// SetUp runs once for the whole table, so the check for at most one write per case relies on
// open_map starting a fresh record. EXPECT lets the loop go on after a mismatch, and the case name
// tells which entry failed.
TEST_F(ChecksumTest, CasesGiveTheirChecksumAndMessage) {
    for (const Case& c : kCases) {
        textin::MapStream* map = test_support::open_map(c.map);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(calculate(map), c.checksum) << c.name;
        EXPECT_EQ(fake_platform::written_to(2), c.message) << c.name;
        EXPECT_LE(fake_platform::writes().size(), 1u) << c.name << ": one message, one write";
        EXPECT_TRUE(fake_platform::file_is_open()) << c.name << ": calculate leaves it open";
        // Closing is left to the caller, after a failure as after a success.
        textin::fclose(map);
    }
}

// Reading stops after the tenth layer.
TEST_F(ChecksumTest, NothingIsReadAfterTheTenthLayer) {
    const std::string& map = test_support::example_map();
    textin::MapStream* stream =
        test_support::open_map(map + std::string(100000, 'x'), static_cast<unsigned>(map.size()));
    EXPECT_EQ(calculate(stream), 364);
    // 100000 bytes follow the map, so a second read would mean that calculate asked for input
    // beyond the tenth layer.
    EXPECT_EQ(fake_platform::read_count(), 1);
    textin::fclose(stream);
}

const std::string kBanner[] = {"Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\r\n",
                               "Copyright (c) the telmcksum authors.\r\n",
                               "Free to use, copy and change; no warranty.\r\n", "\r\n"};
// The banner as redirected output sends it, in one run. It is built from kBanner and must stay
// below it.
const std::string kWholeBanner = kBanner[0] + kBanner[1] + kBanner[2] + kBanner[3];

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::reset_output(); }
};

// Redirected output is held back until the exit handler runs, so there must be no write yet when
// telmcksum_main returns. The map is closed by then.
TEST_F(DriverTest, RedirectedOutputIsOneWriteAtExit) {
    fake_platform::set_file("MAIN.MAP", join(example_lines()));
    EXPECT_EQ(telmcksum_main(), 364);
    EXPECT_TRUE(fake_platform::writes().empty());
    EXPECT_FALSE(fake_platform::file_is_open());
    fake_platform::run_exit_handler();
    std::vector<WriteCall> expected = {{1, kWholeBanner + "Checksum:  364\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

// On a console the five texts go out at once and separately, with no exit handler run. The map is
// stored under a lower-case name here and must still be found.
TEST_F(DriverTest, ConsoleShowsEachLineThenTheChecksum) {
    fake_platform::set_console(true);
    fake_platform::set_file("main.map", join(example_lines()));
    EXPECT_EQ(telmcksum_main(), 364);
    std::vector<WriteCall> expected = {{1, kBanner[0]},
                                       {1, kBanner[1]},
                                       {1, kBanner[2]},
                                       {1, kBanner[3]},
                                       {1, "Checksum:  364\r\n"}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

// No map is set. The message goes straight to descriptor 2 while the banner for descriptor 1 waits
// for the exit handler, so the order is the reverse of a console's.
TEST_F(DriverTest, MissingMapMessageComesBeforeARedirectedBanner) {
    EXPECT_EQ(telmcksum_main(), -1);
    fake_platform::run_exit_handler();
    std::vector<WriteCall> expected = {{2, "Can't find MAIN.MAP file!\r\n"}, {1, kWholeBanner}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

TEST_F(DriverTest, FailureOnConsoleComesAfterTheBanner) {
    fake_platform::set_console(true);
    fake_platform::set_file("MAIN.MAP", example_with(11, "2"));
    EXPECT_EQ(telmcksum_main(), -1);
    EXPECT_FALSE(fake_platform::file_is_open());
    // Four banner writes and one message. Stopping here on another count also keeps the index 4
    // below in range.
    ASSERT_EQ(fake_platform::writes().size(), 5u);
    EXPECT_EQ(fake_platform::writes()[4], (WriteCall{2, "Hexside terrain flag error!\r\n"}));
}

// 2147483647 - 2147483648 is -1, the value that also stands for failure, so the driver prints no
// checksum line. As calculate found no fault there is no message either, and the banner is all
// that comes out.
TEST_F(DriverTest, SumOfMinusOnePrintsNothingAndCloses) {
    fake_platform::set_file("MAIN.MAP", "h\n2147483647 -2147483648\nskip\n" + kNoLayers);
    EXPECT_EQ(telmcksum_main(), -1);
    EXPECT_FALSE(fake_platform::file_is_open());
    fake_platform::run_exit_handler();
    std::vector<WriteCall> expected = {{1, kWholeBanner}};
    EXPECT_EQ(fake_platform::writes(), expected);
}

}  // namespace
