// The protocol's shapes: positions and ranges as the server reads them, and
// what it writes, JSON built as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/lsp/document.h"
#include "explain/lsp/json_value.h"
#include "explain/reports/text.h"

namespace explain::lsp {

// Reads by key without checking the shape first: a missing member, or a value that is no object,
// comes back as null, which has no integer, so the result is empty.
inline std::optional<Position> position_of(const Value& value) {
    const auto line = value["line"].integer();
    const auto character = value["character"].integer();
    // Negatives must go before the casts below: -1 would turn into 18446744073709551615.
    if (!line || !character || *line < 0 || *character < 0) return std::nullopt;
    return Position{static_cast<uint64_t>(*line), static_cast<uint64_t>(*character)};
}

// One bad end voids the whole range, and Server::notification then skips that change; a start
// behind its end is passed on as it is.
inline std::optional<Range> range_of(const Value& value) {
    const auto start = position_of(value["start"]);
    const auto end = position_of(value["end"]);
    if (!start || !end) return std::nullopt;
    return Range{*start, *end};
}

// The quotes are part of the result, so callers append it bare.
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

// Items must be JSON already, since they are joined unescaped; no items give "[]".
inline std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ",") + items[i];
    return out + "]";
}

// DiagnosticSeverity.
enum class Severity { kError = 1, kWarning = 2, kInformation = 3, kHint = 4 };

}  // namespace explain::lsp
