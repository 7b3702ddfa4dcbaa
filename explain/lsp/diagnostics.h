// The diagnostics of a checked buffer: the first failure (an Error on the
// part of the line that fails, its code the first hint's kind), its hints
// as related information and, where a hint names another line, as a
// diagnostic at that line to change; a passing map's warnings.
#pragma once

#include <string>
#include <vector>

#include "explain/lsp/layout.h"

namespace explain::lsp {

// Each a JSON Diagnostic.
std::vector<std::string> diagnostics(const Layout& layout, const std::string& uri,
                                     Encoding encoding);

// The bytes of the failing part of the failure's line.
struct Span {
    uint64_t start;
    uint64_t end;
};
Span failing_span(const Layout& layout, const Failure& failure);
// Where a hint points: its column's character, or its whole line.
Span hint_span(const Layout& layout, const Hint& hint, uint64_t default_line);

}  // namespace explain::lsp
