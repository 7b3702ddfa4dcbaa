// The companion's counts a vector at a time against their plain twins.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "explain/run/tally.h"

namespace {

constexpr unsigned char kLetters[explain::kTalliedLetters] = {' ', 'w', 'f', 'o',
                                                              's', 't', 'd', 'r'};

// `from` must not exceed the text's size, or the unsigned subtraction wraps to a huge length.
// Skipping bytes of the string moves the start of the counted range and so varies its alignment.
void expect_same_counts(const std::string& text, std::size_t from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + from;
    const std::size_t size = text.size() - from;
    uint64_t by_vectors[explain::kTalliedLetters] = {};
    uint64_t plainly[explain::kTalliedLetters] = {};
    explain::count_letters(bytes, size, kLetters, by_vectors);
    explain::count_letters_plainly(bytes, size, kLetters, plainly);
    for (std::size_t k = 0; k < explain::kTalliedLetters; ++k)
        EXPECT_EQ(by_vectors[k], plainly[k]) << "letter " << k << ", " << size << " bytes";
    EXPECT_EQ(explain::count_control_bytes(bytes, size),
              explain::count_control_bytes_plainly(bytes, size))
        << size << " bytes";
}

class Tally : public ::testing::Test {
  protected:
    void SetUp() override {
        // The vector setting outlives a test, so the old value is kept and TearDown restores it
        // for the tests that follow.
        by_vectors_ = explain::tally_by_vectors();
        explain::set_tally_by_vectors(true);
    }
    void TearDown() override { explain::set_tally_by_vectors(by_vectors_); }
    bool by_vectors_ = false;
};

TEST_F(Tally, VectorsCountAsThePlainTwins) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(29);
    // The length 18 is needed to go on to the literal's own NUL; with the one appended, two of the
    // 19 entries are NUL.
    const std::string alphabet = std::string(" wfostdrWX\t\r\n\x7f\x1f\x80\xff", 18) + '\0';
    // Sizes around one vector and around the 255 loads after which the
    // lanes are added up, at every alignment.
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 255u, 4079u, 4080u, 4081u, 8161u, 20000u})
        for (std::size_t from = 0; from < 16; ++from) {
            // The text is `from` bytes longer than `size`, so exactly `size` bytes are left to
            // count after the skip.
            std::string text;
            for (std::size_t i = 0; i < size + from; ++i)
                text += alphabet[random() % alphabet.size()];
            expect_same_counts(text, from);
        }
}

// A byte-wide lane holds at most 255, and one more would wrap it to 0. 255 loads of 16 bytes are
// 4080 bytes, so 2 * 4080 + 5 fills the lanes twice and leaves 5 bytes over.
TEST_F(Tally, LanesFullToTheLastCount) {
    // Every lane of every letter's counter at 255 when it is added up.
    for (const unsigned char letter : kLetters)
        expect_same_counts(std::string(2 * 4080 + 5, static_cast<char>(letter)), 0);
    // The same limit for the control-byte counter, which none of the letters would fill.
    expect_same_counts(std::string(2 * 4080 + 5, '\x7f'), 0);
}

// 20 rounds of 256 values make 5120 bytes, enough to pass the 4080 at which lanes are added up.
TEST_F(Tally, EveryByteValue) {
    std::string every;
    for (int repeat = 0; repeat < 20; ++repeat)
        for (int byte = 0; byte < 256; ++byte)
            every += static_cast<char>(byte);
    expect_same_counts(every, 0);
    // An absolute count, since two twins that err alike would still agree: 0x00 to 0x1F are 32
    // values and 0x7F is one more. Bytes from 0x80 up must not count, as they would if compared as
    // signed.
    EXPECT_EQ(explain::count_control_bytes_plainly(
                  reinterpret_cast<const unsigned char*>(every.data()), 256),
              33u);
}

}  // namespace
