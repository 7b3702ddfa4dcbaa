/*
 * Builds JSON text for an editor from a checked map: an outline made of one symbol for each part
 * worth showing, and one lens that sums up the verdict. Both functions only read the Layout and
 * the Report inside it, so they can be called in any order. Positions go through the layout with
 * the caller's encoding. The JSON is joined by hand, and json_text supplies the quotes around each
 * string.
 */
#include "explain/lsp/symbols.h"

#include "explain/lsp/protocol.h"
#include "explain/reports/names.h"

namespace explain::lsp {

namespace {

// SymbolKind.
constexpr int kString = 15;
constexpr int kNumber = 16;
constexpr int kBoolean = 17;
constexpr int kArray = 18;

// Both ranges are the same, since the protocol wants selectionRange to lie inside range.
std::string symbol(const std::string& name, const std::string& detail, int kind,
                   const Range& range) {
    return "{\"name\":" + json_text(name) + ",\"detail\":" + json_text(detail) +
           say(",\"kind\":{}", kind) + ",\"range\":" + json_range(range) +
           ",\"selectionRange\":" + json_range(range) + "}";
}

std::string lines_of(uint64_t first, uint64_t last) {
    return first == last ? say("line {}", first) : say("lines {}-{}", first, last);
}

}  // namespace

std::vector<std::string> document_symbols(const Layout& layout, Encoding encoding) {
    const Report& report = layout.report();
    std::vector<std::string> out;
    const auto span = [&](uint64_t first, uint64_t last) {
        return layout.lines_range(first, last, encoding);
    };
    for (const Part& part : layout.parts()) {
        // A part without a sum is the one that fails. The header, skipped lines and absent layers
        // leave this text out.
        const std::string adds =
            part.adds ? say(", adds {}", *part.adds) : std::string(", failing");
        switch (part.part) {
            case MapPart::kHeader:
                out.push_back(symbol("header", "line 1, not read", kString, span(1, 1)));
                break;
            case MapPart::kDimensions:
                out.push_back(symbol(say("dimensions W = {}, H = {}", report.width, report.height),
                                     lines_of(part.first_line, part.first_line) + adds, kNumber,
                                     span(part.first_line, part.first_line)));
                break;
            case MapPart::kSkipped:
                out.push_back(symbol("skipped line",
                                     lines_of(part.first_line, part.first_line) + ", not read",
                                     kString, span(part.first_line, part.first_line)));
                break;
            case MapPart::kHexside: {
                const std::string name = layer_name(part.layer);
                if (!part.present) {
                    out.push_back(symbol(name, say("line {}: absent", part.flag_line), kBoolean,
                                         span(part.flag_line, part.flag_line)));
                    break;
                }
                const uint64_t first = part.flag_line != 0 ? part.flag_line : part.first_line;
                // The test comes first because the numbers are unsigned: first 41 and last 40 must
                // give 0 rows, not a wrapped difference.
                const uint64_t rows = part.last_line >= part.first_line && part.first_line != 0
                                          ? part.last_line - part.first_line + 1
                                          : 0;
                out.push_back(symbol(
                    name,
                    lines_of(first, part.last_line) + ", " + count_of(rows, "row", "rows") + adds,
                    kArray, span(first, part.last_line)));
                break;
            }
            default: {
                // Lines count from 1, so 0 means that the block has no line to point at, and it
                // gets no symbol.
                if (part.first_line == 0) break;
                const uint64_t rows = part.last_line - part.first_line + 1;
                out.push_back(symbol(block_title(part.part, part.layer),
                                     lines_of(part.first_line, part.last_line) + ", " +
                                         count_of(rows, "row", "rows") + adds,
                                     kArray, span(part.first_line, part.last_line)));
            }
        }
    }
    return out;
}

std::string verdict_lens(const Layout& layout, Encoding encoding) {
    const Report& report = layout.report();
    std::string title = verdict_words(report);
    if (report.passes)
        title = say("checksum {}, return code {}", report.checksum, report.return_code);
    if (report.failure) title += say(" (line {})", report.failure->line);
    return "{\"range\":" + json_range(layout.range(0, 0, encoding)) +
           ",\"command\":{\"title\":" + json_text(title) +
           ",\"command\":" + json_text(kVerdictCommand) + "}}";
}

}  // namespace explain::lsp
