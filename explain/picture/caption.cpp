#include "explain/picture/caption.h"

#include "explain/picture/picture_file.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain {

namespace {

constexpr std::size_t kWrapAt = 100;  // characters of a line of words

// Text for the picture, wrapped into lines of at most kWrapAt characters.
std::vector<std::string> wrapped(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > kWrapAt) {
            lines.push_back(line);
            line = "  " + word;
        } else {
            line += (line.empty() ? "" : " ") + word;
        }
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> caption(const Report& report, const PictureData& picture) {
    std::vector<std::string> lines = {report.path + ": " + verdict_words(report)};
    const auto add = [&](const std::string& text) {
        for (std::string& line : wrapped(text))
            lines.push_back(std::move(line));
    };
    if (const auto& failure = report.failure) {
        add(say("line {}: {}", failure->line, where_in_map(report, *failure)));
        if (failure->expected_length)
            add(say("length {} expected (W = {} and the line end), {} found",
                    *failure->expected_length, report.width, *failure->found_length));
        if (!failure->hints.empty()) add("hint: " + failure->hints.front().text);
        if (!picture.rows_past_failure.empty())
            add(say("{} after it, in the dashed frame: read on past the failure",
                    count_of(picture.rows_past_failure.size(), "row", "rows")));
    }
    if (!report.not_found_hints.empty()) add("hint: " + report.not_found_hints.front().text);
    if (picture.rows_left_out != 0)
        add(say("the first {} of {} rows: a picture holds at most {} hexagons", picture.cell_rows,
                picture.cell_rows + picture.rows_left_out, kMostHexagons));
    return lines;
}

}  // namespace explain
