// A message's changes made in one pass (Text::apply, by a gap or in chunks)
// against its plain twin, each change made by replacing the bytes and
// indexing every line again (Text::replace): random batches over texts of
// LF, CR LF, lone CRs and multi-byte characters, with positions past a
// line's end or the last line, ranges given end first, and whole texts
// among the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "explain/lsp/document.h"

namespace explain::lsp {
namespace {

// Pieces that line ends and characters of every UTF-8 length are made of.
const std::vector<std::string> kPieces = {
    "a",    "w",        " ",        "\n",           "\r\n",
    "\r",   "\r\r\n",   "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
    "\xff", "\xe2\x82", "\x1a"};

std::string random_text(std::mt19937& random, std::size_t pieces) {
    std::string text;
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    for (std::size_t i = 0; i < pieces; ++i)
        text += kPieces[piece(random)];
    return text;
}

Position random_position(std::mt19937& random, const Text& text) {
    const uint64_t lines = text.line_count();
    Position position;
    position.line = std::uniform_int_distribution<uint64_t>(0, lines)(random);
    position.character = std::uniform_int_distribution<uint64_t>(0, 12)(random);
    return position;
}

void expect_same(const Text& fast, const Text& plain, const std::string& what) {
    ASSERT_EQ(fast.bytes(), plain.bytes()) << what;
    ASSERT_EQ(fast.line_count(), plain.line_count()) << what;
    for (uint64_t line = 0; line < plain.line_count(); ++line)
        ASSERT_EQ(fast.line_start(line), plain.line_start(line)) << what << " line " << line;
    ASSERT_EQ(fast.uncertain_line_end(), plain.uncertain_line_end()) << what;
    ASSERT_EQ(fast.lone_crs(), plain.lone_crs()) << what;
    // The tool's lines, found from the line index and the lone CRs, beside
    // every LF found again.
    std::vector<uint64_t> lf_starts = {0};
    for (std::size_t at = 0; at < plain.bytes().size(); ++at)
        if (plain.bytes()[at] == '\n') lf_starts.push_back(at + 1);
    ASSERT_EQ(fast.lf_line_count(), lf_starts.size()) << what;
    for (uint64_t line = 0; line <= lf_starts.size(); ++line) {
        const uint64_t start = line < lf_starts.size() ? lf_starts[line] : plain.bytes().size();
        ASSERT_EQ(fast.lf_line_start(line), start) << what << " LF line " << line;
    }
    for (uint64_t offset = 0; offset <= plain.bytes().size(); ++offset) {
        const auto after = std::upper_bound(lf_starts.begin(), lf_starts.end(), offset);
        ASSERT_EQ(fast.lf_line_of(offset), static_cast<uint64_t>(after - lf_starts.begin()) - 1)
            << what << " offset " << offset;
    }
}

// How large the random batches are, and how apply makes them.
struct Batches {
    int rounds;
    std::size_t text_pieces;
    int changes;
    // Whether a range mostly ends near its start, as an edit's does, so
    // that a long batch does not delete the text in a few changes.
    bool near_ends;
    Batching batching;
};

void expect_random_batches_as_plain(const Batches& batches) {
    std::mt19937 random(20270104);
    for (const Encoding encoding : {Encoding::kUtf16, Encoding::kUtf8, Encoding::kUtf32}) {
        for (int round = 0; round < batches.rounds; ++round) {
            const std::string start = random_text(random, random() % batches.text_pieces);
            Text fast(start);
            Text plain(start);
            // The texts the changes bring, kept while the batch is made.
            std::vector<std::string> texts;
            std::vector<std::optional<Range>> ranges;
            const int count = static_cast<int>(random() % batches.changes);
            Text walk(start);
            for (int i = 0; i < count; ++i) {
                // Now and then a text longer than a chunk.
                const bool long_text = batches.near_ends && random() % 20 == 0;
                texts.push_back(random_text(random, random() % (long_text ? 3000 : 4)));
                // A whole text now and then, rarely in a long batch, which it
                // would cut short.
                if (random() % (batches.near_ends ? 400 : 25) == 0) {
                    ranges.push_back(std::nullopt);
                } else {
                    Range range = {random_position(random, walk), random_position(random, walk)};
                    if (batches.near_ends && random() % 8 != 0) {
                        range.end = range.start;
                        range.end.line += random() % 3;
                        range.end.character = random() % 12;
                    }
                    ranges.push_back(range);
                }
                walk.replace(ranges.back(), texts.back(), encoding);
            }
            std::vector<Change> changes;
            for (int i = 0; i < count; ++i) {
                changes.push_back({ranges[i], texts[i]});
                plain.replace(ranges[i], texts[i], encoding);
            }
            fast.apply(changes, encoding, batches.batching);
            expect_same(fast, plain, "round " + std::to_string(round));
            // A second batch on the text the first one left.
            const Range again = {random_position(random, plain), random_position(random, plain)};
            const std::string with = random_text(random, 3);
            plain.replace(again, with, encoding);
            fast.apply({{again, with}}, encoding, batches.batching);
            expect_same(fast, plain, "again, round " + std::to_string(round));
        }
    }
}

TEST(Changes, OnePassMakesWhatEachChangeInTurnMakes) {
    expect_random_batches_as_plain({3000, 40, 12, false, {}});
}

// The chunks that a batch at random places goes to, made from the first
// change on and a byte or a few long, so that a CR LF at a chunk's edge,
// a chunk left empty, a line over many chunks and a chunk cut again come
// in every round; and after the gap has crossed the text once.
TEST(Changes, ChunksMakeWhatEachChangeInTurnMakes) {
    for (const std::size_t chunk_bytes : {1, 3, 16}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk_bytes));
        expect_random_batches_as_plain({500, 40, 12, false, {0, chunk_bytes}});
        expect_random_batches_as_plain({100, 200, 40, true, {0, chunk_bytes}});
        expect_random_batches_as_plain({100, 200, 40, true, {1, chunk_bytes}});
    }
}

// Batches long enough for the gap to cross texts of many chunks thirty
// times before the chunks take the rest, as apply makes them for the server.
TEST(Changes, LongBatchesAtRandomPlaces) {
    expect_random_batches_as_plain({20, 6000, 400, true, {}});
}

// The plain twin itself, on the protocol's rules: a position past its
// line's end stands at that end (before its CR LF), one inside a character
// before it, a line past the last at the end of the text; a CR alone ends
// a line, a CR LF is one line end; a range given end first is empty at
// its start.
TEST(Changes, EachChangeAsTheProtocolPlacesIt) {
    struct Case {
        const char* text;
        Range range;
        const char* with;
        Encoding encoding;
        const char* expected;
    };
    const Case cases[] = {
        {"ab\r\ncd", {{0, 9}, {0, 9}}, "x", Encoding::kUtf16, "abx\r\ncd"},
        {"ab\r\ncd", {{1, 1}, {1, 2}}, "", Encoding::kUtf16, "ab\r\nc"},
        {"ab\rcd", {{1, 0}, {1, 1}}, "x", Encoding::kUtf16, "ab\rxd"},
        {"ab\r\r\ncd", {{1, 0}, {2, 0}}, "", Encoding::kUtf16, "ab\rcd"},
        {"\xf0\x9f\x98\x80"
         "b",
         {{0, 1}, {0, 1}},
         "x",
         Encoding::kUtf16,
         "x\xf0\x9f\x98\x80"
         "b"},
        {"\xf0\x9f\x98\x80"
         "b",
         {{0, 2}, {0, 2}},
         "x",
         Encoding::kUtf16,
         "\xf0\x9f\x98\x80xb"},
        {"\xf0\x9f\x98\x80"
         "b",
         {{0, 1}, {0, 1}},
         "x",
         Encoding::kUtf32,
         "\xf0\x9f\x98\x80xb"},
        {"\xc3\xa9"
         "b",
         {{0, 1}, {0, 1}},
         "x",
         Encoding::kUtf8,
         "x\xc3\xa9"
         "b"},
        {"\xff"
         "b",
         {{0, 1}, {0, 1}},
         "x",
         Encoding::kUtf16,
         "\xffxb"},
        {"a\nb", {{7, 0}, {7, 3}}, "c", Encoding::kUtf16, "a\nbc"},
        {"a\nb", {{1, 1}, {0, 1}}, "c", Encoding::kUtf16, "a\nbc"},
    };
    for (const Case& one : cases) {
        Text plain(one.text);
        plain.replace(one.range, one.with, one.encoding);
        EXPECT_EQ(plain.bytes(), one.expected) << one.text;
        Text fast(one.text);
        fast.apply({{one.range, one.with}}, one.encoding);
        EXPECT_EQ(fast.bytes(), one.expected) << one.text;
    }
}

// Editors send a batch in the order of its places, from the end (VS Code's
// cursors) or from the start: both in one pass over a text of many lines.
TEST(Changes, BatchesInTheOrderOfTheirPlaces) {
    std::string start;
    for (int line = 0; line < 2000; ++line)
        start += std::string(20, 'w') + (line % 3 == 0 ? "\r\n" : "\n");
    for (const bool from_the_end : {true, false}) {
        Text fast(start);
        Text plain(start);
        std::vector<Change> changes;
        for (uint64_t i = 0; i < 1000; ++i) {
            const uint64_t line = from_the_end ? 1999 - 2 * i : 2 * i;
            changes.push_back({Range{{line, 3}, {line + 1, 1}}, i % 2 ? "x\ny" : ""});
        }
        for (const Change& change : changes)
            plain.replace(change.range, change.text, Encoding::kUtf16);
        fast.apply(changes, Encoding::kUtf16);
        expect_same(fast, plain, from_the_end ? "from the end" : "from the start");
    }
}

}  // namespace
}  // namespace explain::lsp
