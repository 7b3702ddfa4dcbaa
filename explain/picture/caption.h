// The words above a picture: the verdict, and where and why the map
// fails, wrapped to the width of the picture's drawing.
#pragma once

#include <string>
#include <vector>

#include "explain/explain.h"

namespace explain {

// No caption is wrapped narrower than this many characters.
constexpr std::size_t kNarrowestCaption = 40;

struct Caption {
    std::vector<std::string> lines;
    // The first of them, the path and the verdict.
    std::size_t verdict_lines = 0;
};

// Text in lines of at most `wrap_at` characters as drawn, the lines after
// the first set in by two; a word longer than a line is broken.
std::vector<std::string> wrapped_lines(const std::string& text, std::size_t wrap_at);

// The verdict first, then the failure: where, the lengths, the first hint;
// in lines of at most `wrap_at` characters as drawn.
Caption caption(const Report& report, const PictureData& picture, std::size_t wrap_at);

}  // namespace explain
