// W and H read from what a map maker wrote where the tool reads no W and H.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace explain {

// W and H in a dimension line of another form than "W H": "36x24",
// "W=36 H=24", "36,24".
std::optional<std::pair<int32_t, int32_t>> written_dimensions(const std::string& line);

// W and H as the lines after a dimension line show them, `after` being the
// bytes that follow it: the skipped line (unless `skipped_first` is false),
// then 2H lines before the first flag line, most of them W characters
// long. A guess; nothing where the lines show no such block.
std::optional<std::pair<int32_t, int32_t>> dimensions_of_rows(std::string_view after,
                                                              bool skipped_first);

}  // namespace explain
