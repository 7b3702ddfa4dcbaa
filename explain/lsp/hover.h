// Hover: what the character under the cursor is and what it adds.
#pragma once

#include <optional>
#include <string>

#include "explain/lsp/layout.h"

namespace explain::lsp {

// The hover's markdown text for the byte at `offset`, or nothing.
std::optional<std::string> hover_text(const Layout& layout, uint64_t offset);

}  // namespace explain::lsp
