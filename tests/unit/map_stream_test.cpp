// The map stream against the DOS text rules: each case runs a list of
// requests over some file bytes and compares a transcript of the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "fake_platform.h"
#include "test_support.h"
#include "textin/map_stream.h"

namespace {

using namespace std::string_literals;

// Makes any bytes printable for a transcript: LF, CR and NUL become short escapes, a quote or
// backslash gets a backslash before it, and any other byte outside 0x20 to 0x7E becomes two hex
// digits. The result has the form of the raw string literals in the case table.
std::string quoted(const char* bytes, std::size_t size) {
    std::string text = "\"";
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a byte such as 0x80 could be negative where char is signed, and kHex[c
        // >> 4] would index before the table.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\0')
            text += "\\0";
        else if (c == '"' || c == '\\')
            text += "\\"s + char(c);
        else if (c >= 0x20 && c < 0x7F)
            text += char(c);
        else {
            static const char kHex[] = "0123456789abcdef";
            text += "\\x"s + kHex[c >> 4] + kHex[c & 15];
        }
    }
    return text + "\"";
}

// Requests: L a line read, P "%d %d\n", D "%d", C a character read.
// Destinations start at 99 so that an untouched one shows.
std::string run_requests(const std::string& requests, textin::MapStream* stream) {
    std::istringstream words(requests);
    std::string request;
    std::string transcript;
    char line[256];
    while (words >> request) {
        if (!transcript.empty()) transcript += ' ';
        if (request == "L") {
            char* result = textin::fgets(line, sizeof line, stream);
            transcript += result == nullptr ? "null" : quoted(line, textin::strlen(line));
        } else if (request == "P") {
            std::int32_t first = 99, second = 99;
            // The line feed in the format matches any run of white space, so this request also
            // eats blank lines and the leading blanks of the next line; the D request leaves all
            // of that in the stream.
            int result = textin::fscanf(stream, "%d %d\n", &first, &second);
            transcript += std::to_string(result) + "(" + std::to_string(first) + "," +
                          std::to_string(second) + ")";
        } else if (request == "D") {
            std::int32_t value = 99;
            int result = textin::fscanf(stream, "%d", &value);
            transcript += std::to_string(result) + "(" + std::to_string(value) + ")";
        } else if (request == "C") {
            transcript += std::to_string(textin::fgetc(stream));
        } else {
            ADD_FAILURE() << "unknown request " << request;
        }
    }
    return transcript;
}

// The bytes are a std::string because some cases hold NULs. The transcript has one result per
// request, with single blanks between them; a scan shows its return value and then its
// destinations in parentheses.
struct Case {
    const char* name;
    std::string bytes;
    const char* requests;
    std::string transcript;
};

// These must stand before kCases: objects in one file are initialized in the order of their
// definitions, and the table copies from them.
const std::string k254(254, 'a'), k255(255, 'a'), k300(300, 'a');

// A CR is dropped and the byte after it is delivered whatever it is, so a, CR, b, CR, CR, CR reads
// as 97, 98, 13 and the end. A CR put back after a number meets the rule again: in 12 CR CR LF the
// scan drops the first CR and puts back the second, which the line read then drops. Numbers too
// large keep their low 32 bits: 4294967295 gives -1, and twenty nines leave 1661992959.
const Case kCases[] = {
    // Line ends and the carriage-return rule.
    {"crlf_and_lf_give_same_lines", "ab\r\ncd\n", "L L L", R"("ab\n" "cd\n" null)"},
    {"cr_inside_line_dropped", "ab\rcd\n", "L", R"("abcd\n")"},
    {"second_of_two_crs_stays", "ab\r\r\n", "L", R"("ab\r\n")"},
    {"cr_as_last_byte_dropped", "ab\r", "L L", R"("ab" null)"},
    {"last_line_without_lf", "ab\ncd", "L L L", R"("ab\n" "cd" null)"},
    {"character_reads_apply_cr_rule", "a\rb\r\r\r", "C C C C", "97 98 13 -1"},
    // The end-of-file mark and empty data.
    {"empty_file", "", "L P D C", "null -1(99,99) -1(99) -1"},
    {"mark_first",
     "\x1a"
     "12 7\n",
     "L P", "null -1(99,99)"},
    {"nothing_after_mark",
     "ab\x1a"
     "c\n",
     "L L C P", R"("ab" null -1 -1(99,99))"},
    {"mark_ends_number",
     "12\x1a"
     "34",
     "D D", "1(12) -1(99)"},
    // The 255-character limit.
    {"line_of_254", k254 + "\n", "L L", quoted((k254 + "\n").data(), 255) + " null"},
    {"line_of_255", k255 + "\n", "L L", quoted(k255.data(), 255) + R"( "\n")"},
    {"line_of_300", k300 + "\n", "L L",
     quoted(k255.data(), 255) + " " + quoted((std::string(45, 'a') + "\n").data(), 46)},
    {"crlf_of_254_line_fits", k254 + "\r\n", "L", quoted((k254 + "\n").data(), 255)},
    // Both scans: results, stored values and where the stream stands.
    {"pair_eats_white_space_after", "12 7\n\n  x", "P L", R"(2(12,7) "x")"},
    {"pair_leaves_text_on_its_line", "12 7 foo\n", "P L", R"(2(12,7) "foo\n")"},
    {"pair_on_two_lines", "12\n7\n", "P L", "2(12,7) null"},
    {"vt_and_ff_separate", "12\f7\v", "P", "2(12,7)"},
    {"pair_no_number", "x 7", "P L", R"(0(99,99) "x 7")"},
    {"pair_second_missing", "12 x", "P L", R"(1(12,99) "x")"},
    {"pair_ends_after_first", "12", "P", "1(12,99)"},
    {"pair_ends_after_second", "12 7", "P", "2(12,7)"},
    {"pair_only_white_space", " \t\r\n\v\f", "P", "-1(99,99)"},
    {"single_leaves_line_end", "\n\n 1\n", "D L", R"(1(1) "\n")"},
    {"cr_put_back_dropped_again", "12\r\r\n", "D L L", R"(1(12) "\n" null)"},
    {"cr_at_end_after_number", "12\r", "D L", "1(12) null"},
    {"signs", "+5 -0 -", "D D D", "1(5) 1(0) -1(99)"},
    {"minus_then_letter", "-x", "D L", R"(0(99) "x")"},
    {"minus_then_blank", "- 5", "D L", R"(0(99) " 5")"},
    {"leading_zeros_and_stoppers", "007 1.5 0x1F", "D D L D L",
     R"(1(7) 1(1) ".5 0x1F" -1(99) null)"},
    {"hex_prefix_stops", "0x1F", "D L", R"(1(0) "x1F")"},
    {"high_bytes_stop_numbers", "1\x80 2\xff", "D C D C", "1(1) 128 1(2) 255"},
    {"only_six_white_space_bytes",
     "\xa0"
     "5",
     "D C", "0(99) 160"},
    {"nul_is_not_white_space", "\0 5"s, "D C", "0(99) 0"},
    // Wrap-around modulo 2^32.
    {"wrap_2147483648", "2147483648", "D", "1(-2147483648)"},
    {"wrap_4294967295", "4294967295", "D", "1(-1)"},
    {"wrap_4294967296", "4294967296", "D", "1(0)"},
    {"wrap_minus_2147483649", "-2147483649", "D", "1(2147483647)"},
    {"wrap_twenty_digits", "99999999999999999999", "D", "1(1661992959)"},
    {"wrap_seventy_digits", std::string(70, '7'), "D", "1(1908874353)"},
    {"wrap_negative_64_digits", "-" + std::string(64, '3'), "D", "1(-1431655765)"},
    // Line reads and scans share the pushback and the position.
    {"mixed_requests", "head\r\n 3 2 Notes\r\nwfo\r\n", "L P L L L",
     R"("head\n" 2(3,2) "Notes\n" "wfo\n" null)"},
};

class MapStreamTest : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override { fake_platform::reset(); }
};

// Every result must be the same whatever size the file's reads come in.
TEST_P(MapStreamTest, FollowsTheTextRules) {
    for (const Case& c : kCases) {
        textin::MapStream* stream = test_support::open_map(c.bytes, GetParam());
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(run_requests(c.requests, stream), c.transcript) << c.name;
        // Each case has to close its stream, as a second open fails while one is open.
        EXPECT_EQ(textin::fclose(stream), 0);
    }
}

// A read size of 1 puts a block edge between every two bytes, and so inside each CR LF pair and
// longer number; 16384 is more than the longest case, which has 301 bytes.
INSTANTIATE_TEST_SUITE_P(ReadSizes, MapStreamTest, ::testing::Values(1u, 2u, 3u, 7u, 16384u));

// Bytes held in memory are read as a file of the same bytes is, without a
// read of any file.
TEST(MapStream, BytesReadAsTheFile) {
    fake_platform::reset();
    for (const Case& c : kCases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        textin::MapStream* stream = textin::open_map_bytes(bytes, c.bytes.size());
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(run_requests(c.requests, stream), c.transcript) << c.name;
        platform::FileIdentity identity;
        EXPECT_FALSE(stream->identify(&identity)) << c.name;
        EXPECT_EQ(textin::fclose(stream), 0);
    }
    EXPECT_EQ(fake_platform::read_count(), 0);
    // A null pointer is accepted with size 0 and gives a stream that is at its end from the start.
    textin::MapStream* empty = textin::open_map_bytes(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_char(), textin::kEndOfInput);
    EXPECT_EQ(textin::open_map_bytes(nullptr, 0), nullptr) << "one stream per run";
    EXPECT_EQ(textin::fclose(empty), 0);
}

TEST(MapStream, NulIsStoredAndEndsTheLength) {
    // The s suffix keeps the NUL and what follows it; a plain literal converted to std::string
    // would end after the a.
    textin::MapStream* stream = test_support::open_map("a\0bc\n"s);
    char line[256];
    ASSERT_NE(textin::fgets(line, sizeof line, stream), nullptr);
    EXPECT_EQ(textin::strlen(line), 1u);
    EXPECT_EQ(std::string(line, 6), "a\0bc\n\0"s);
    textin::fclose(stream);
}

// What a line read tells of itself, at every read size: what ended it,
// what it stored, and the CRs it dropped.
TEST(MapStream, LineReadTellsWhatItDid) {
    using End = textin::LineFacts::End;
    struct Case {
        std::string bytes;
        End end;
        bool cr_line_end;
        // The stored count includes the LF but not the terminator. first_lone_cr is the number of
        // bytes before the first dropped CR that was not part of a CR LF end; it is also 0 if
        // there was none, so it means something only when lone_crs is not 0.
        unsigned stored, lone_crs, first_lone_cr;
    };
    // In ab CR CR LF the first CR is dropped as a lone one at offset 2 and the second is stored,
    // so 4 bytes are stored and the line does not count as ended by CR LF. A CR that is the last
    // byte of the data is lone as well. With 300 letters the line is full at 255 and the rest
    // stays for the next read.
    const Case cases[] = {
        {"ab\n", End::kLineFeed, false, 3, 0, 0},
        {"ab\r\n", End::kLineFeed, true, 3, 0, 0},
        {"a\rb\n", End::kLineFeed, false, 3, 1, 1},
        {"ab\r\r\n", End::kLineFeed, false, 4, 1, 2},
        {"a\rb\rc\r\n", End::kLineFeed, true, 4, 2, 1},
        {"ab\r", End::kEndOfData, false, 2, 1, 2},
        {"ab", End::kEndOfData, false, 2, 0, 0},
        {"ab\x1a\n", End::kEndOfFileMark, false, 2, 0, 0},
        {"a\0b\n"s, End::kLineFeed, false, 4, 0, 0},
        {std::string(300, 'w'), End::kFull, false, 255, 0, 0},
    };
    for (const unsigned read_size : {1u, 2u, 16384u})
        for (const Case& c : cases) {
            SCOPED_TRACE(quoted(c.bytes.data(), c.bytes.size()) + " read " +
                         std::to_string(read_size));
            textin::MapStream* stream = test_support::open_map(c.bytes, read_size);
            char line[256];
            ASSERT_NE(textin::fgets(line, sizeof line, stream), nullptr);
            const textin::LineFacts& facts = stream->line_facts();
            EXPECT_EQ(facts.end, c.end);
            EXPECT_EQ(facts.cr_line_end, c.cr_line_end);
            EXPECT_EQ(facts.stored, c.stored);
            EXPECT_EQ(facts.lone_crs, c.lone_crs);
            EXPECT_EQ(facts.first_lone_cr, c.first_lone_cr);
            textin::fclose(stream);
        }
}

TEST(MapStream, NullLineReadKeepsTheBuffer) {
    textin::MapStream* stream = test_support::open_map("");
    // On a null result not even a terminator may be written, so the old text has to survive.
    char line[256] = "kept";
    EXPECT_EQ(textin::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "kept");
    textin::fclose(stream);
}

// A long file with CR LF ends crosses many blocks; a mark far in cuts it.
TEST(MapStream, LinesAcrossBlocksAndAMarkFarIn) {
    std::string bytes, expected;
    for (int i = 0; i < 3000; ++i) {
        std::string row = std::to_string(i) + std::string(i % 250, 'x');
        bytes += row + "\r\n";
        expected += row + "\n";
    }
    // The mark lands 15 bytes before the end of row 2996, since the three rows after that one take
    // 253, 254 and 255 bytes, 762 in all. The last line delivered is thus cut short and has no LF.
    const std::size_t cut = bytes.size() - 777;
    bytes.insert(cut, "\x1a");
    std::size_t kept_crs = 0;
    for (std::size_t i = 0; i < cut; ++i)
        kept_crs += bytes[i] == '\r';
    // Every CR before the mark is dropped, so the expected text is as long as the cut less those
    // CRs.
    expected.resize(cut - kept_crs);

    textin::MapStream* stream = test_support::open_map(bytes);
    std::string delivered;
    char line[256];
    while (textin::fgets(line, sizeof line, stream) != nullptr)
        delivered += line;
    EXPECT_EQ(delivered, expected);
    const int reads = fake_platform::read_count();
    EXPECT_EQ(textin::fgets(line, sizeof line, stream), nullptr);
    EXPECT_EQ(fake_platform::read_count(), reads) << "read past the end-of-file mark";
    // The mark lies in block cut / kBlockSize, counted from 0, so whole blocks up to and including
    // that one take one read more than the quotient.
    EXPECT_LE(reads, static_cast<int>(cut / textin::kBlockSize) + 1);
    textin::fclose(stream);
}

// A failed read ends the input for good; the file is not read again.
TEST(MapStream, FailedReadEndsTheInput) {
    // With a read size of 3 the first read brings ab and its LF and the second fails, so 12 is not
    // delivered; the requests after the failure must leave the count at 2.
    textin::MapStream* stream = test_support::open_map("ab\n12\n", 3, 2);
    EXPECT_EQ(run_requests("L D D L C", stream), R"("ab\n" -1(99) -1(99) null -1)");
    EXPECT_EQ(fake_platform::read_count(), 2);
    textin::fclose(stream);
}

TEST(MapStream, OpenAndClose) {
    fake_platform::reset();
    EXPECT_EQ(textin::fopen("main.map", "r"), nullptr) << "no file";
    fake_platform::set_file("Main.Map", "x");
    EXPECT_EQ(textin::fopen("main.map", "w"), nullptr) << "only reading";
    textin::MapStream* stream = textin::fopen("main.map", "r");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fake_platform::read_count(), 0) << "open reads nothing";
    EXPECT_EQ(textin::fopen("main.map", "r"), nullptr) << "one stream per run";
    EXPECT_EQ(textin::fclose(stream), 0);
    EXPECT_FALSE(fake_platform::file_is_open());
}

}  // namespace
