// The one rule for "is it UTF-16?" and "does it begin with the UTF-8
// mark?", on the bytes where the three readers of it once disagreed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "explain/run/encoding.h"

namespace {

using explain::Utf16Form;

// One input and the form expected of it; an empty optional means that the bytes are not taken for
// UTF-16.
struct Case {
    const char* name;
    std::string bytes;
    std::optional<Utf16Form> form;
};

// Widens each byte to a little-endian unit with a NUL as its high byte, so 'A' gives 41 00.
std::string with_nul_after_each(const std::string& text) {
    std::string units;
    for (char c : text) {
        units += c;
        units += '\0';
    }
    return units;
}

// The same in big-endian order, so 'A' gives 00 41.
std::string with_nul_before_each(const std::string& text) {
    std::string units;
    for (char c : text) {
        units += '\0';
        units += c;
    }
    return units;
}

TEST(Encoding, Utf16FormOfEachInput) {
    const std::string header = "Map\r\n3 2\r\n";
    // The first member says little-endian, the second that a byte order mark was found.
    const std::optional<Utf16Form> kLittleMarked = Utf16Form{true, true};
    const std::optional<Utf16Form> kBigMarked = Utf16Form{false, true};
    const std::optional<Utf16Form> kLittle = Utf16Form{true, false};
    const std::optional<Utf16Form> kBig = Utf16Form{false, false};
    // A mark decides whatever the length, except FF FE before two NULs, which is also the
    // little-endian UTF-32 mark. Without a mark, NULs in one pair of four or on both sides are not
    // enough, nor is a single unit. Literals with NULs inside are given with their length, as they
    // would otherwise stop at the first one. The mark and "a" are joined at run time because \xfea
    // would be read as a single escape.
    const Case cases[] = {
        {"the little-endian mark alone", "\xff\xfe", kLittleMarked},
        {"the big-endian mark alone", "\xfe\xff", kBigMarked},
        {"the little-endian mark, an odd length", std::string("\xff\xfe") + "a", kLittleMarked},
        {"the little-endian mark, then text of no NULs", std::string("\xff\xfe") + "ab",
         kLittleMarked},
        {"the big-endian mark, then units", "\xfe\xff" + with_nul_before_each(header), kBigMarked},
        {"the little-endian mark, then NUL bytes (UTF-32's mark)",
         std::string("\xff\xfe\0\0\0\0", 6), std::nullopt},
        {"the big-endian mark, then NUL bytes", std::string("\xfe\xff\0\0\0\0", 6), kBigMarked},
        {"no mark, a NUL after every other byte", with_nul_after_each(header), kLittle},
        {"no mark, a NUL before every other byte", with_nul_before_each(header), kBig},
        {"no mark, Latin-1 letters in units", with_nul_after_each("\xe9t\xe9"), kLittle},
        {"no mark, an odd length", with_nul_after_each(header) + "x", kLittle},
        {"no mark, one unit", std::string("a\0", 2), std::nullopt},
        {"no mark, NULs in one pair in four", std::string("ab\0cdefgh", 8), std::nullopt},
        {"no mark, NULs on both sides", std::string("a\0\0b", 4), std::nullopt},
        {"no mark, only NULs", std::string(8, '\0'), std::nullopt},
        {"plain text", header, std::nullopt},
        {"the UTF-8 mark", "\xef\xbb\xbf" + header, std::nullopt},
        {"empty", "", std::nullopt},
        // Judged on the first bytes only, as the report keeps them.
        {"units past the bytes judged",
         std::string(explain::kUtf16JudgedBytes, 'w') + with_nul_after_each(header), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Utf16Form> form = explain::utf16_form(c.bytes);
        EXPECT_EQ(form.has_value(), c.form.has_value()) << c.name;
        // If one side alone has a form, the line above has reported it; reading through an empty
        // optional would be undefined.
        if (form && c.form) {
            EXPECT_EQ(form->little, c.form->little) << c.name;
            EXPECT_EQ(form->marked, c.form->marked) << c.name;
        }
    }
}

// All three bytes are needed, and at the very start: EF BB alone does not count, nor does a mark
// after other text.
TEST(Encoding, Utf8Mark) {
    EXPECT_TRUE(explain::begins_with_utf8_mark("\xef\xbb\xbf"));
    EXPECT_TRUE(explain::begins_with_utf8_mark("\xef\xbb\xbfMap\r\n"));
    EXPECT_FALSE(explain::begins_with_utf8_mark("\xef\xbb"));
    EXPECT_FALSE(explain::begins_with_utf8_mark("Map \xef\xbb\xbf"));
    EXPECT_FALSE(explain::begins_with_utf8_mark(""));
}

}  // namespace
