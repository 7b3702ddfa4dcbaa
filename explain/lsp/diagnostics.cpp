#include "explain/lsp/diagnostics.h"

#include <algorithm>

#include "explain/diagnosis/hint_kind.h"
#include "explain/lsp/protocol.h"
#include "explain/reports/names.h"

namespace explain::lsp {

namespace {

constexpr char kSource[] = "telmcksum-explain";

std::string diagnostic(const Range& range, Severity severity, const char* code,
                       const std::string& message, const std::string& related = "") {
    std::string out = "{\"range\":" + json_range(range) +
                      say(",\"severity\":{}", static_cast<int>(severity)) +
                      ",\"source\":" + json_text(kSource) + ",\"message\":" + json_text(message);
    if (code != nullptr) out += ",\"code\":" + json_text(code);
    if (!related.empty()) out += ",\"relatedInformation\":" + related;
    return out + "}";
}

}  // namespace

Span failing_span(const Layout& layout, const Failure& failure) {
    const uint64_t start = layout.tool_line_start(failure.line);
    const uint64_t end = layout.tool_line_end(failure.line);
    const int32_t width = layout.report().width;
    // A row too long fails from its W-th character on; any other line as a
    // whole.
    if (failure.has_row && failure.found_length && failure.expected_length &&
        *failure.found_length > *failure.expected_length && width > 0 &&
        start + static_cast<uint64_t>(width) < end)
        return {start + static_cast<uint64_t>(width), end};
    return {start, end};
}

Span hint_span(const Layout& layout, const Hint& hint, uint64_t default_line) {
    const uint64_t line = hint.line != 0 ? hint.line : default_line;
    const uint64_t start = layout.tool_line_start(line);
    const uint64_t end = layout.tool_line_end(line);
    if (hint.column == 0) return {start, end};
    const uint64_t at = std::min(start + hint.column - 1, end);
    const std::size_t length = utf8_length(layout.text().bytes(), at);
    return {at, std::min<uint64_t>(end, at + std::max<std::size_t>(length, 1))};
}

std::vector<std::string> diagnostics(const Layout& layout, const std::string& uri,
                                     Encoding encoding) {
    const Report& report = layout.report();
    std::vector<std::string> out;
    const auto range_of = [&](Span span) { return layout.range(span.start, span.end, encoding); };
    if (const auto& failure = report.failure) {
        const Range failing = range_of(failing_span(layout, *failure));
        std::string message = report.message + ": " + where_in_map(report, *failure);
        if (failure->expected_length)
            message += say(", {} expected (W = {} and the line end), {} found",
                           *failure->expected_length, report.width, *failure->found_length);
        std::vector<std::string> related;
        for (const Hint& hint : failure->hints) {
            message += "\n" + hint.text;
            related.push_back("{\"location\":{\"uri\":" + json_text(uri) + ",\"range\":" +
                              json_range(range_of(hint_span(layout, hint, failure->line))) +
                              "},\"message\":" + json_text(hint.text) + "}");
        }
        const char* code = failure->hints.empty() ? nullptr : hint_key(failure->hints[0].kind);
        out.push_back(diagnostic(failing, Severity::kError, code, message, json_list(related)));
        // The line to change, where a hint names another one.
        for (const Hint& hint : failure->hints)
            if (hint.line != 0 && hint.line != failure->line)
                out.push_back(diagnostic(range_of(hint_span(layout, hint, failure->line)),
                                         Severity::kInformation, hint_key(hint.kind),
                                         "the line to change: " + hint.text));
        return out;
    }
    if (!report.found) {
        out.push_back(diagnostic({}, Severity::kError, nullptr, report.message));
        return out;
    }
    for (const Hint& warning : report.warnings) {
        const Range range = warning.line != 0 ? range_of(hint_span(layout, warning, 1)) : Range{};
        out.push_back(diagnostic(range, Severity::kWarning, hint_key(warning.kind), warning.text));
    }
    if (!report.passes && report.warnings.empty())
        out.push_back(diagnostic({}, Severity::kError, nullptr, verdict_words(report)));
    return out;
}

}  // namespace explain::lsp
