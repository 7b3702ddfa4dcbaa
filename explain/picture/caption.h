// The words above a picture: the verdict, and where and why the map
// fails, in lines short enough for the picture's width.
#pragma once

#include <string>
#include <vector>

#include "explain/explain.h"

namespace explain {

// The verdict first, then the failure: where, the lengths, the first hint.
std::vector<std::string> caption(const Report& report, const PictureData& picture);

}  // namespace explain
