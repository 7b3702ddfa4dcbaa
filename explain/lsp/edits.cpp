#include "explain/lsp/edits.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "explain/fix/line_ends.h"
#include "explain/fix/mend.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::lsp {

namespace {

bool has_warning(const Report& report, HintKind kind) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [kind](const Hint& hint) { return hint.kind == kind; });
}

// The quick fix of a change of --fix's, its edits as they are; none for
// the reading of UTF-16, which the editor has made already, nor for a
// reading kept.
std::optional<Repair> repair_of(const Layout& layout, const fix::Change& change) {
    const std::vector<fix::Edit>& edits = change.edits;
    if (edits.empty()) return std::nullopt;
    // Of an edit split around CRs, the first piece writes the text.
    const auto written = [&edits](bool last) {
        std::string text;
        for (const fix::Edit& edit : edits)
            if (!edit.text.empty() && (last || text.empty())) text = edit.text;
        return text;
    };
    std::string title;
    switch (change.kind) {
        case fix::Mend::kEncoding:
        case fix::Mend::kTextKept:
            return std::nullopt;
        case fix::Mend::kUtf8Mark:
            title = "Remove the UTF-8 mark at the start of the file";
            break;
        case fix::Mend::kCrOnlyLines:
            title = "End every line in CR LF, as the tool ends a line in LF";
            break;
        case fix::Mend::kCrsInLines:
            title = "Remove the CRs inside lines, which the tool drops or reads as characters";
            break;
        case fix::Mend::kTextMoved: {
            // The text moved is what the skipped line's edit writes.
            std::string text = written(true);
            text.erase(0, text.find_first_not_of(' '));
            title = say("Move \"{}\" from the dimension line to the skipped line", shown(text));
            break;
        }
        case fix::Mend::kSwappedNumbers:
            title =
                say("Swap W and H on the dimension line: {} for {}", written(false), written(true));
            break;
        case fix::Mend::kBlankLine:
            title = say("Remove the blank line {}", change.line);
            break;
        case fix::Mend::kSpaceAfterRow:
            title = say("Remove the white space at the end of line {}", change.line);
            break;
        case fix::Mend::kLastLineEnd:
            title = "Add the missing line end at the end of the file";
            break;
    }
    Repair repair = {std::move(title), true, {}, 0, 0};
    for (const fix::Edit& edit : edits)
        repair.edits.push_back({edit.offset, edit.offset + edit.length, edit.text});
    repair.first_line = layout.tool_line_of(edits.front().offset);
    const fix::Edit& last = edits.back();
    repair.last_line = layout.tool_line_of(last.offset + last.length - (last.length > 0 ? 1 : 0));
    // A guess: offered, not preferred, and said to be one.
    if (!change.certain) {
        repair.certain = false;
        repair.title = "Guess: " + repair.title + " (" + change.other + ")";
    }
    return repair;
}

// Every character of the hex terrain map's rows that `change` turns into
// another, as one choice.
template <class Change>
void terrain_choice(const Layout& layout, std::string title, Change change,
                    std::vector<Repair>& out) {
    const std::string& bytes = layout.text().bytes();
    const int32_t width = layout.report().width;
    for (const Part& part : layout.parts()) {
        if (part.part != MapPart::kTerrain || part.first_line == 0 || width <= 0) continue;
        Repair repair = {std::move(title), false, {}, part.first_line, part.last_line};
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

std::vector<Repair> repairs(const Layout& layout, CrCrLfRead cr_cr_lf) {
    const Report& report = layout.report();
    const std::string& bytes = layout.text().bytes();
    std::vector<Repair> out;
    // Of the bytes as the editor holds them. Where --fix would read them
    // as UTF-16 (ASCII between NULs), its lines are not the buffer's, and
    // none is offered; where they hold no LF, it ends lines at each lone CR.
    fix::Mended mended;
    fix::mend(bytes, report.passes, true, mended);
    // A repair that is certain in itself, where the reading of the text
    // after the numbers is a guess: the map passes after it only in that
    // reading, so it is offered as a guess too.
    const auto whole_map = [&mended](Repair repair) {
        if (mended.reading_guessed) {
            repair.certain = false;
            repair.title = "Guess: " + repair.title +
                           " (or another reading: the map passes after it only as the text after "
                           "the numbers is read)";
        }
        return repair;
    };
    if (layout.text().uncertain_line_end()) {
        out.push_back(whole_map({kLineEndRepairTitle,
                                 true,
                                 {{0, bytes.size(), fix::with_line_ends_mended(bytes)}},
                                 1,
                                 layout.tool_line_of(bytes.size())}));
        return out;
    }
    if (cr_cr_lf == CrCrLfRead::kCrShown && bytes.find("\r\n") != std::string::npos) {
        std::string without;
        without.reserve(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); ++at)
            if (bytes[at] != '\r' || at + 1 == bytes.size() || bytes[at + 1] != '\n')
                without += bytes[at];
        out.push_back(whole_map({kShownCrRepairTitle,
                                 true,
                                 {{0, bytes.size(), std::move(without)}},
                                 1,
                                 layout.tool_line_of(bytes.size())}));
        return out;
    }
    if (cr_cr_lf == CrCrLfRead::kTwoLineEnds) {
        // Each CR CR LF became two line ends in a row: of each such pair,
        // the second goes. A run of them is read as pairs from its start,
        // as the file's own line ends made them.
        std::string without;
        without.reserve(bytes.size());
        const auto line_end_at = [&bytes](std::size_t at) -> std::size_t {
            if (bytes.compare(at, 2, "\r\n") == 0) return 2;
            return at < bytes.size() && bytes[at] == '\n' ? 1 : 0;
        };
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t first = line_end_at(at);
            if (first == 0) {
                without += bytes[at++];
                continue;
            }
            without.append(bytes, at, first);
            at += first;
            at += line_end_at(at);
        }
        if (without != bytes) {
            out.push_back(whole_map({kSecondLineEndRepairTitle,
                                     true,
                                     {{0, bytes.size(), std::move(without)}},
                                     1,
                                     layout.tool_line_of(bytes.size())}));
            return out;
        }
    }
    if (!mended.from_utf16)
        for (const fix::Change& change : mended.changes)
            if (std::optional<Repair> repair = repair_of(layout, change))
                out.push_back(std::move(*repair));
    for (Repair& repair : out)
        if (repair.certain) repair = whole_map(std::move(repair));
    // A tab for a blank and Caps Lock: what a hexagon adds changes.
    if (has_warning(report, HintKind::kTerrainControl))
        terrain_choice(
            layout, "Replace each tab of the hex terrain map with a blank (a blank adds 1)",
            [](char c) { return c == '\t' ? ' ' : c; }, out);
    if (has_warning(report, HintKind::kTerrainUpperCase))
        terrain_choice(
            layout, "Write the upper-case terrain letters of the hex terrain map in lower case",
            [](char c) {
                if (c < 'A' || c > 'Z') return c;
                const char lower = static_cast<char>(c - 'A' + 'a');
                return rows::kTerrainWeights.of[static_cast<unsigned char>(lower)] != 0 ? lower : c;
            },
            out);
    return out;
}

}  // namespace explain::lsp
