// Runs telmcksum-explain --fix's mending on arbitrary bytes, without
// guesses and with them. Every change made without guesses is certain, and
// changes only what its kind names: each line keeps the characters that are
// not white space, in their order, but for text moved from the dimension
// line to the line after it; the copy keeps every such character (moved,
// never added or lost), and W and H swapped in their places on their
// line or lines; a map that passes keeps its checksum; where
// nothing is mended the copy is the map, byte for byte; the edits of the
// changes, applied to the map's bytes, make the copy exactly; the diff
// holds no raw control byte.
//
// Input: the map's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/fix/mend.h"
#include "explain/reports/text.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/test_support.h"

namespace {

void check(bool holds, const char* what, std::string_view context = {}) {
    if (holds) return;
    std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(context.size()), context.data());
    __builtin_trap();
}

int32_t checksum_of(const std::string& map) {
    textin::MapStream* stream = test_support::open_map(map);
    check(stream != nullptr, "the map stream did not open");
    const int32_t checksum = calculate(stream);
    textin::fclose(stream);
    return checksum;
}

// The bytes before an end-of-file mark that are not white space, sorted.
std::string counted(std::string_view bytes) {
    std::string kept;
    for (const char c : bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size())))
        if (std::string_view(" \t\r\n\v\f").find(c) == std::string_view::npos) kept += c;
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::string written_copy(const explain::fix::Mended& mended) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    check(out != nullptr, "no memory stream");
    check(explain::fix::write_copy(out, mended), "the copy was not written");
    std::fclose(out);
    std::string copy(bytes, size);
    std::free(bytes);
    return copy;
}

// The characters of a line that are not white space, in their order.
std::string kept_in(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if (std::string_view(" \t\r\n\v\f").find(c) == std::string_view::npos) kept += c;
    return kept;
}

// Where a number (its sign and digits) begins and ends in `text`, from
// `at` on past white space; nothing where none stands there.
std::optional<std::pair<std::size_t, std::size_t>> number_at(std::string_view text,
                                                             std::size_t at) {
    while (at < text.size() &&
           std::string_view(" \t\r\n\v\f").find(text[at]) != std::string_view::npos)
        ++at;
    const std::size_t begin = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == digits) return std::nullopt;
    return std::pair{begin, at};
}

// The lines before, with W and H swapped where a change says so: on the
// first line with text after the header, or on it and the next with text.
std::vector<std::string> swapped_where_told(const explain::fix::Mended& mended) {
    std::vector<std::string> lines;
    for (const explain::fix::Line line : mended.before)
        lines.emplace_back(line.text);
    const bool told = std::any_of(mended.changes.begin(), mended.changes.end(),
                                  [](const explain::fix::Change& change) {
                                      return change.what.rfind("W and H swapped", 0) == 0;
                                  });
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
    };
    std::size_t width_line = 1;
    while (told && width_line < lines.size() && blank(lines[width_line]))
        ++width_line;
    if (!told || width_line >= lines.size()) return lines;
    const auto width = number_at(lines[width_line], 0);
    check(width.has_value(), "W and H swapped where no W stands", lines[width_line]);
    std::size_t height_line = width_line;
    auto height = number_at(lines[width_line], width->second);
    if (!height) {
        ++height_line;
        while (height_line < lines.size() && blank(lines[height_line]))
            ++height_line;
        check(height_line < lines.size(), "W and H swapped where no H stands");
        height = number_at(lines[height_line], 0);
    }
    check(height.has_value(), "W and H swapped where no H stands", lines[height_line]);
    const std::string width_text =
        lines[width_line].substr(width->first, width->second - width->first);
    const std::string height_text =
        lines[height_line].substr(height->first, height->second - height->first);
    lines[height_line].replace(height->first, height->second - height->first, width_text);
    lines[width_line].replace(width->first, width->second - width->first, height_text);
    return lines;
}

void check_lines(const explain::fix::Mended& mended) {
    const std::vector<std::string> before_texts = swapped_where_told(mended);
    struct Before {
        const std::vector<std::string>& texts;
        std::size_t size() const { return texts.size(); }
        explain::fix::Line operator[](std::size_t at) const { return {texts[at], {}}; }
    };
    const Before before = {before_texts};
    const auto& after = mended.after;
    for (std::size_t at = 0; at < before.size(); ++at) {
        if (!after[at]) {
            check(before[at].text.empty(), "a line with text removed",
                  std::string(before[at].text));
            continue;
        }
        const std::string was = kept_in(before[at].text);
        const std::string is = kept_in(after[at]->text);
        // The mark goes with the first line.
        const std::string_view unmarked =
            at == 0 && was.rfind("\xef\xbb\xbf", 0) == 0 ? std::string_view(was).substr(3) : was;
        if (is == was || is == unmarked) continue;
        // Text after the numbers: the line's end moved to the end of the
        // next line, or of the first line with text after blank ones.
        std::size_t to = at + 1;
        while (to < before.size() && after[to] && kept_in(before[to].text).empty() &&
               kept_in(after[to]->text).empty())
            ++to;
        check(to < before.size() && after[to] && was.rfind(is, 0) == 0 &&
                  kept_in(after[to]->text) == kept_in(before[to].text) + was.substr(is.size()),
              "a line changed beyond what a mend names", std::string(before[at].text));
        at = to;
    }
}

void check_mending(const std::string& map, int32_t checksum, bool passes, bool guesses) {
    explain::fix::Mended mended;
    explain::fix::mend(map, passes, guesses, mended);
    if (!guesses) check(explain::fix::all_certain(mended), "a guess made unasked");
    if (guesses) check(mended.withheld.empty(), "a guess asked for and not made");
    check_lines(mended);
    const std::string copy = written_copy(mended);
    check(copy == explain::fix::copy_of(mended), "the copy held differs from the copy written");
    std::vector<explain::fix::Edit> edits;
    for (const explain::fix::Change& change : mended.changes)
        edits.insert(edits.end(), change.edits.begin(), change.edits.end());
    check(explain::fix::applied(explain::fix::edited_bytes(map, mended), edits) == copy,
          "the edits do not make the copy", copy);
    if (mended.changes.empty()) {
        check(copy == map, "a copy without changes that is not the map", copy);
        return;
    }
    std::string_view text = explain::fix::edited_bytes(map, mended);
    if (text.rfind("\xef\xbb\xbf", 0) == 0) text.remove_prefix(3);
    check(counted(copy) == counted(text), "a character that counts added or lost", copy);
    if (passes) check(checksum_of(copy) == checksum, "a passing map with another checksum", copy);
    const std::string diff = explain::fix::unified_diff(mended, "map", "copy");
    for (const char c : diff)
        check(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F),
              "a raw control byte in the diff", diff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string map(reinterpret_cast<const char*>(data), size);
    const int32_t checksum = checksum_of(map);
    const bool passes = checksum != map_checksum::kFailure;
    for (const bool guesses : {false, true})
        check_mending(map, checksum, passes, guesses);
    return 0;
}
