/*
 * Builds the lines of text above a picture. caption() composes each sentence from the report and
 * the picture, and passes it through wrapped_lines(), so that each one starts a line of its own
 * and only its continuations are set in. wrap_at must be above 2 for an inset line to have room
 * for a character; caption() raises it to kNarrowestCaption at least.
 */
#include "explain/picture/caption.h"

#include <algorithm>
#include <string_view>

#include "explain/model/picture_data.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain {

// A character of several bytes counts once; a word longer than a line is
// broken, so that no line runs past the picture's edge.
std::vector<std::string> wrapped_lines(const std::string& text, std::size_t wrap_at) {
    // Skips bytes whose top bits are 10, which in UTF-8 continue a character: the two bytes of "é"
    // count as 1.
    const auto drawn = [](std::string_view bytes) {
        std::size_t count = 0;
        for (const char c : bytes)
            count += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
        return count;
    };
    std::vector<std::string> lines;
    std::string line;
    bool empty = true;  // no word on the line yet
    const auto next_line = [&] {
        lines.push_back(line);
        line = "  ";
        empty = true;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        for (;;) {
            // Includes the space that would join the word to the line.
            const std::size_t used = drawn(line) + (empty ? 0 : 1);
            const std::size_t room = used < wrap_at ? wrap_at - used : 0;
            if (drawn(word) <= room) {
                line += (empty ? "" : " ") + word;
                empty = false;
                break;
            }
            // A word that fits a fresh line moves there. With wrap_at 40 and 30 used, a word of 20
            // moves down, while one of 50 is cut into 10, 38 and 2. A line with no word yet is
            // never skipped, so the loop moves on.
            if (!empty && (drawn(word) <= wrap_at - 2 || room < 2)) {
                next_line();
                continue;
            }
            // Too long for any line: as much of it as fits, in whole
            // characters, the rest on the next line.
            std::size_t cut = 0;
            for (std::size_t taken = 0; cut < word.size(); ++cut) {
                if ((static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) continue;
                if (taken == room) break;
                ++taken;
            }
            line += (empty ? "" : " ") + word.substr(0, cut);
            word.erase(0, cut);
            next_line();
        }
    }
    // Drops a last line that holds only its indent; empty text gives no lines.
    if (!empty) lines.push_back(line);
    return lines;
}

Caption caption(const Report& report, const PictureData& picture, std::size_t wrap_at) {
    wrap_at = std::max(wrap_at, kNarrowestCaption);
    Caption words;
    std::vector<std::string>& lines = words.lines;
    const auto add = [&](const std::string& text) {
        for (std::string& line : wrapped_lines(text, wrap_at))
            lines.push_back(std::move(line));
    };
    add(report.path + ": " + verdict_words(report));
    // Counted before anything else is added: a long path may make the verdict take several lines.
    words.verdict_lines = lines.size();
    if (const auto& failure = report.failure) {
        add(say("line {}: {}", failure->line, where_in_map(report, *failure)));
        if (const std::optional<std::string> lengths = lengths_words(report, *failure))
            add("length " + *lengths);
        if (!failure->hints.empty()) add("hint: " + failure->hints.front().text);
        if (!picture.rows_past_failure.empty())
            add(say("{} after it, in the dashed frame: read on past the failure",
                    count_of(picture.rows_past_failure.size(), "row", "rows")));
    }
    if (!report.not_found_hints.empty()) add("hint: " + report.not_found_hints.front().text);
    if (picture.rows_left_out != 0)
        add(say("the first {} of {} rows: a picture holds at most {} hexagons", picture.cell_rows,
                picture.cell_rows + picture.rows_left_out, kMostHexagons));
    return words;
}

}  // namespace explain
