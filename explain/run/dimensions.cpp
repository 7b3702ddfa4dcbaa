// W and H where the dimension line does not give them as the tool reads
// them: in another form, or as the rows after it show them.
#include "explain/run/dimensions.h"

#include <algorithm>
#include <map>
#include <vector>

#include "explain/run/record.h"
#include "rows/rows.h"

namespace explain {

std::optional<std::pair<int32_t, int32_t>> written_dimensions(const std::string& line) {
    // Two numbers of digits, each at most 9 of them, and between and around
    // them only what people write there: blanks, "x", "*", ",", ";", "=",
    // "W", "H" and the like, no other digit.
    int64_t numbers[2] = {};
    int found = 0;
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (c >= '0' && c <= '9') {
            if (found == 2) return std::nullopt;
            const std::size_t from = at;
            int64_t value = 0;
            while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - from < 9)
                value = value * 10 + (line[at++] - '0');
            if (at < line.size() && line[at] >= '0' && line[at] <= '9') return std::nullopt;
            numbers[found++] = value;
            continue;
        }
        if (std::string_view(" \t\r\nxX*,;:=/wWhH").find(c) == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    if (found != 2) return std::nullopt;
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(numbers[0]),
                                       static_cast<int32_t>(numbers[1]));
}

std::optional<std::pair<int32_t, int32_t>> dimensions_of_rows(std::string_view after,
                                                              bool skipped_first) {
    // Each line as a line read delivers it: a CR before its line feed
    // dropped.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < after.size();) {
        const std::size_t end = after.find('\n', at);
        if (end == std::string_view::npos) break;
        std::string_view line = after.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    // The skipped line first, then the hex terrain map and the elevation
    // map up to the first flag line.
    std::size_t rows = 0;
    std::map<std::size_t, std::size_t> lengths;
    const std::size_t first = skipped_first ? 1 : 0;
    for (std::size_t k = first; k < lines.size(); ++k) {
        if (looks_like_flag_line(lines[k])) {
            rows = k - first;
            break;
        }
        ++lengths[lines[k].size()];
    }
    if (rows < 2 || rows % 2 != 0) return std::nullopt;
    const auto most = std::max_element(lengths.begin(), lengths.end(),
                                       [](auto one, auto two) { return one.second < two.second; });
    // Most rows of one length, and a row is no empty line: a block, not
    // lines of text.
    if (most->first == 0 || most->first > rows::kMaxRowWidth || 2 * most->second <= rows)
        return std::nullopt;
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(most->first),
                                       static_cast<int32_t>(rows / 2));
}

}  // namespace explain
