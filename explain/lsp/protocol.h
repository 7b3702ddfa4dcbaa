// What the server writes: JSON built as text, in the protocol's shapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "explain/lsp/document.h"
#include "explain/reports/text.h"

namespace explain::lsp {

inline std::string json_text(std::string_view text) {
    return json_string(text, true);
}

inline std::string json_position(const Position& position) {
    return say("{\"line\":{},\"character\":{}}", position.line, position.character);
}

inline std::string json_range(const Range& range) {
    return "{\"start\":" + json_position(range.start) + ",\"end\":" + json_position(range.end) +
           "}";
}

inline std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ",") + items[i];
    return out + "]";
}

// DiagnosticSeverity.
enum class Severity { kError = 1, kWarning = 2, kInformation = 3, kHint = 4 };

}  // namespace explain::lsp
