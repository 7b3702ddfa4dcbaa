#include "explain/lsp/edits.h"

#include <algorithm>

#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::lsp {

namespace {

bool has_hint(const Failure& failure, HintKind kind) {
    return std::any_of(failure.hints.begin(), failure.hints.end(),
                       [kind](const Hint& hint) { return hint.kind == kind; });
}

bool has_warning(const Report& report, HintKind kind) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [kind](const Hint& hint) { return hint.kind == kind; });
}

// The line end the file uses: CR LF where its first line ends so.
std::string line_end_of(const std::string& bytes) {
    const std::size_t lf = bytes.find('\n');
    return lf != std::string::npos && lf > 0 && bytes[lf - 1] == '\r' ? "\r\n" : "\n";
}

void trailing_white_space(const Layout& layout, const Failure& failure, std::vector<Repair>& out) {
    const std::string& bytes = layout.text().bytes();
    const int32_t width = layout.report().width;
    if (!failure.has_row || width <= 0) return;
    const uint64_t start = layout.tool_line_start(failure.line);
    const uint64_t end = layout.tool_line_end(failure.line);
    const uint64_t cells = start + static_cast<uint64_t>(width);
    if (cells >= end) return;
    const std::string_view rest = std::string_view(bytes).substr(cells, end - cells);
    if (rest.find_first_not_of(" \t\v\f") != std::string_view::npos) return;
    out.push_back({say("Remove the white space at the end of line {}", failure.line),
                   HintKind::kTrailingBlank,
                   true,
                   {{cells, end, ""}},
                   failure.line,
                   failure.line});
}

void text_after_dimensions(const Layout& layout, const Hint& hint, std::vector<Repair>& out) {
    const std::string& bytes = layout.text().bytes();
    const uint64_t start = layout.tool_line_start(hint.line);
    const uint64_t end = layout.tool_line_end(hint.line);
    const std::string_view line = std::string_view(bytes).substr(start, end - start);
    // Past blanks, a number, blanks, a number.
    std::size_t at = 0;
    for (int number = 0; number < 2; ++number) {
        at = std::min(line.size(), line.find_first_not_of(" \t\v\f", at));
        if (at < line.size() && (line[at] == '+' || line[at] == '-')) ++at;
        at = std::min(line.size(), line.find_first_not_of("0123456789", at));
    }
    const std::size_t text_from = std::min(line.size(), line.find_first_not_of(" \t\v\f", at));
    if (text_from == line.size()) return;
    const std::string text(line.substr(text_from));
    // Onto the skipped line, the line after, before what it holds.
    const uint64_t skipped_start = layout.tool_line_start(hint.line + 1);
    const uint64_t skipped_end = layout.tool_line_end(hint.line + 1);
    const bool skipped_empty = skipped_start == skipped_end;
    out.push_back(
        {say("Move \"{}\" from the dimension line to the skipped line", shown(text)),
         HintKind::kTextAfterDimensions,
         true,
         {{start + at, end, ""}, {skipped_start, skipped_start, skipped_empty ? text : text + " "}},
         hint.line,
         hint.line + 1});
}

// Every character of the hex terrain map's rows that `change` turns into
// another, as one choice.
template <class Change>
void terrain_choice(const Layout& layout, std::string title, HintKind kind, Change change,
                    std::vector<Repair>& out) {
    const std::string& bytes = layout.text().bytes();
    const int32_t width = layout.report().width;
    for (const Part& part : layout.parts()) {
        if (part.part != MapPart::kTerrain || part.first_line == 0 || width <= 0) continue;
        Repair repair = {std::move(title), kind, false, {}, part.first_line, part.last_line};
        for (uint64_t line = part.first_line; line <= part.last_line; ++line) {
            const uint64_t start = layout.tool_line_start(line);
            const uint64_t end =
                std::min(layout.tool_line_end(line), start + static_cast<uint64_t>(width));
            for (uint64_t at = start; at < end; ++at) {
                const char changed = change(bytes[at]);
                if (changed != bytes[at])
                    repair.edits.push_back({at, at + 1, std::string(1, changed)});
            }
        }
        if (!repair.edits.empty()) out.push_back(std::move(repair));
        return;
    }
}

}  // namespace

std::vector<Repair> repairs(const Layout& layout) {
    const Report& report = layout.report();
    const std::string& bytes = layout.text().bytes();
    std::vector<Repair> out;
    if (const auto& failure = report.failure) {
        if (has_hint(*failure, HintKind::kTrailingBlank))
            trailing_white_space(layout, *failure, out);
        if (has_hint(*failure, HintKind::kMissingLineEnd) && !bytes.empty() && bytes.back() != '\n')
            out.push_back({"Add the missing line end at the end of the file",
                           HintKind::kMissingLineEnd,
                           true,
                           {{bytes.size(), bytes.size(), line_end_of(bytes)}},
                           failure->line,
                           failure->line});
        if (has_hint(*failure, HintKind::kBlankLine) && failure->has_row)
            out.push_back({say("Remove the blank line {}", failure->line),
                           HintKind::kBlankLine,
                           true,
                           {{layout.tool_line_start(failure->line),
                             layout.tool_line_start(failure->line + 1), ""}},
                           failure->line,
                           failure->line});
        for (const Hint& hint : failure->hints)
            if (hint.kind == HintKind::kTextAfterDimensions && hint.line != 0)
                text_after_dimensions(layout, hint, out);
    }
    // A tab for a blank and Caps Lock: what a hexagon adds changes.
    if (has_warning(report, HintKind::kTerrainControl))
        terrain_choice(
            layout, "Replace each tab of the hex terrain map with a blank (a blank adds 1)",
            HintKind::kTerrainControl, [](char c) { return c == '\t' ? ' ' : c; }, out);
    if (has_warning(report, HintKind::kTerrainUpperCase))
        terrain_choice(
            layout, "Write the upper-case terrain letters of the hex terrain map in lower case",
            HintKind::kTerrainUpperCase,
            [](char c) {
                if (c < 'A' || c > 'Z') return c;
                const char lower = static_cast<char>(c - 'A' + 'a');
                return rows::kTerrainWeights.of[static_cast<unsigned char>(lower)] != 0 ? lower : c;
            },
            out);
    return out;
}

std::string applied(const std::string& bytes, const std::vector<ByteEdit>& edits) {
    std::vector<ByteEdit> sorted = edits;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ByteEdit& one, const ByteEdit& two) {
        return one.start > two.start;
    });
    std::string out = bytes;
    for (const ByteEdit& edit : sorted)
        out.replace(edit.start, edit.end - edit.start, edit.with);
    return out;
}

}  // namespace explain::lsp
