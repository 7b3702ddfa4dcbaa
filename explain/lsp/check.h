// The companion's check of a buffer: the bytes read where they lie through
// the tool's own reader, so that the verdict is the tool's own on exactly
// those bytes and nothing is written anywhere.
#pragma once

#include <string>
#include <string_view>

#include "explain/explain.h"

namespace explain::lsp {

// The report on `bytes`, named `shown_as` in it.
Report check(std::string_view bytes, const std::string& shown_as);

}  // namespace explain::lsp
