#include "explain/lsp/diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "explain/fix/line_ends.h"
#include "explain/lsp/edits.h"
#include "explain/lsp/protocol.h"
#include "explain/model/hint_kind.h"
#include "explain/reports/names.h"

namespace explain::lsp {

namespace {

constexpr char kSource[] = "telmcksum-explain";
// The codes of the diagnostics that are no hint: a further failure that
// stands for every line after it, and the bound of further failures
// reached.
constexpr char kOutOfStep[] = "out_of_step";
constexpr char kMoreFailuresCut[] = "more_failures_cut";
// A line end that clients count differently: nothing after it is told.
constexpr char kUncertainLineEnds[] = "uncertain_line_ends";

std::string diagnostic(const Range& range, Severity severity, const char* code,
                       const std::string& message, const std::string& related = "") {
    std::string out = "{\"range\":" + json_range(range) +
                      say(",\"severity\":{}", static_cast<int>(severity)) +
                      ",\"source\":" + json_text(kSource) + ",\"message\":" + json_text(message);
    if (code != nullptr) out += ",\"code\":" + json_text(code);
    if (!related.empty()) out += ",\"relatedInformation\":" + related;
    return out + "}";
}

// What the line end at `at` is, and why nothing after it is told.
std::string uncertain_line_ends_words(const std::string& bytes, uint64_t at) {
    const std::size_t mark = bytes.find('\x1a');
    const std::string_view data = std::string_view(bytes).substr(0, mark);
    std::string what;
    if (fix::has_cr_only_lines(data) && at < data.size())
        what =
            "the lines end in CR alone (an old Mac's line ends), which the tool does not "
            "take for line ends";
    else if (at + 1 < bytes.size() && bytes[at + 1] == '\r')
        what = "this line ends in CR CR LF, which the tool reads as a CR in the line";
    else if (at + 1 == data.size() || at + 1 == bytes.size())
        what =
            "the last line ends in a CR with no LF after it, which the tool does not take "
            "for a line end";
    else
        what = "a CR with no LF after it stands here, which the tool drops unread";
    return what +
           "; editors count such a line end differently, so nothing after it is pointed "
           "at and no other fix is offered until the line ends are mended: the quick "
           "fix \"" +
           std::string(kLineEndRepairTitle) + "\" mends them all at once";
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

namespace {

// Spans that end after `limit` are not told: there the client may count
// the lines otherwise (see Text::uncertain_line_end).
struct Told {
    const Layout& layout;
    const std::string& uri;
    Encoding encoding;
    uint64_t limit;
    std::vector<std::string>& out;

    bool sure(Span span) const { return span.end <= limit; }
    Range range_of(Span span) const { return layout.range(span.start, span.end, encoding); }
    Span line_span(uint64_t line) const {
        return {layout.tool_line_start(line), layout.tool_line_end(line)};
    }
    void add(Span span, Severity severity, const char* code, const std::string& message,
             const std::string& related = "") {
        if (sure(span)) out.push_back(diagnostic(range_of(span), severity, code, message, related));
    }
};

// A failure's Error on the part of its line that fails, its hints as
// related information, and an Information on each other line a hint
// names, where the edit belongs. `number` is "" for the first failure and
// " (failure N)" for a further one, as the picture numbers them.
void failure_diagnostics(Told& told, const Failure& failure, const std::string& message_of_tool,
                         const std::string& number) {
    const Layout& layout = told.layout;
    const Report& report = layout.report();
    std::string message = message_of_tool + number + ": " + where_in_map(report, failure);
    if (const std::optional<std::string> lengths = lengths_words(report, failure))
        message += ", " + *lengths;
    std::vector<std::string> related;
    for (const Hint& hint : failure.hints) {
        message += "\n" + hint.text;
        const Span span = hint_span(layout, hint, failure.line);
        if (!told.sure(span)) continue;
        related.push_back("{\"location\":{\"uri\":" + json_text(told.uri) +
                          ",\"range\":" + json_range(told.range_of(span)) +
                          "},\"message\":" + json_text(hint.text) + "}");
    }
    const char* code = failure.hints.empty() ? nullptr : hint_key(failure.hints[0].kind);
    told.add(failing_span(layout, failure), Severity::kError, code, message, json_list(related));
    for (const Hint& hint : failure.hints)
        if (hint.line != 0 && hint.line != failure.line)
            told.add(hint_span(layout, hint, failure.line), Severity::kInformation,
                     hint_key(hint.kind), "the line to change" + number + ": " + hint.text);
}

void report_diagnostics(Told& told) {
    const Layout& layout = told.layout;
    const Report& report = layout.report();
    std::vector<std::string>& out = told.out;
    if (const auto& failure = report.failure) {
        failure_diagnostics(told, *failure, report.message, "");
        // Each further failure as the first is told; one that stands for
        // everything after it once, on the line where the reading goes out
        // of step.
        uint64_t last_line = failure->line;
        for (const FurtherFailure& further : report.more_failures) {
            const std::string number = say(" (failure {})", further.number);
            if (further.shift) {
                last_line = further.shift->line;
                told.add(told.line_span(last_line), Severity::kError, kOutOfStep,
                         "out of step" + number + ": " + further.shift->text);
                continue;
            }
            last_line = further.failure.line;
            failure_diagnostics(told, further.failure, further.message, number);
        }
        if (report.more_failures_cut)
            told.add(told.line_span(last_line), Severity::kInformation, kMoreFailuresCut,
                     more_failures_words(report));
        return;
    }
    if (!report.found) {
        out.push_back(diagnostic({}, Severity::kError, nullptr, report.message));
        return;
    }
    for (const Hint& warning : report.warnings) {
        if (warning.line == 0)
            out.push_back(diagnostic({}, Severity::kWarning, hint_key(warning.kind), warning.text));
        else
            told.add(hint_span(layout, warning, 1), Severity::kWarning, hint_key(warning.kind),
                     warning.text);
    }
    if (!report.passes && report.warnings.empty())
        out.push_back(diagnostic({}, Severity::kError, nullptr, verdict_words(report)));
}

}  // namespace

std::vector<std::string> diagnostics(const Layout& layout, const std::string& uri,
                                     Encoding encoding) {
    std::vector<std::string> out;
    const std::optional<uint64_t> uncertain = layout.text().uncertain_line_end();
    Told told = {layout, uri, encoding, uncertain.value_or(UINT64_MAX), out};
    report_diagnostics(told);
    if (uncertain) {
        // One diagnostic on that line end stands for every line after it.
        const Report& report = layout.report();
        const Severity severity = report.passes ? Severity::kWarning : Severity::kError;
        out.push_back(diagnostic(layout.range(*uncertain, *uncertain + 1, encoding), severity,
                                 kUncertainLineEnds,
                                 uncertain_line_ends_words(layout.text().bytes(), *uncertain) +
                                     "\n" + verdict_words(report)));
    }
    return out;
}

}  // namespace explain::lsp
