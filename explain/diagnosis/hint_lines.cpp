// Where the edit that a hint asks for belongs: the line each hint names.
#include <algorithm>
#include <cstdint>
#include <string>

#include "explain/diagnosis/diagnosis.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain {

// Takes the line where the read ended, which after a line feed is the line that would come next.
// Rows count from 0 in the record, so 1 is added for the reader.
Hint Diagnosis::cut_short_hint(const Read& read) const {
    const uint64_t line = read.line_at_end();
    return {HintKind::kFileEndsInBlock,
            say("the file ends at line {}, in row {} of {} of {}: it is cut short, or H is too "
                "large",
                line, read.row + 1, record_.height, section_name(read.section, read.layer)),
            line, 0};
}

uint64_t Diagnosis::dimension_line() const {
    const Read& scan = record_.dimensions;
    const std::size_t last_digit = scan.bytes.find_last_of("0123456789");
    // With no digit there is nothing to count back from, so the line where the scan stopped
    // stands.
    if (last_digit == std::string::npos) return scan.line_at_end();
    const auto after = static_cast<uint64_t>(std::count(
        scan.bytes.begin() + static_cast<std::ptrdiff_t>(last_digit), scan.bytes.end(), '\n'));
    return scan.line_at_end() - after;
}

// The line where the edit that a hint asks for belongs, where the hint
// does not name one: the dimension line for W and H, the skipped line's
// place for an empty one, or else the line where the read failed.
void Diagnosis::place_hints(Failure& failure) const {
    for (Hint& hint : failure.hints) {
        // 0 means that the hint names no line yet; a line already set is kept. A read error stays
        // at 0, as it belongs to no line of the map.
        if (hint.line != 0 || hint.kind == HintKind::kReadError) continue;
        switch (hint.kind) {
            case HintKind::kWidthHeightSwapped:
            case HintKind::kHeightTooLarge:
            case HintKind::kHeightTooSmall:
                hint.line = dimension_line();
                break;
            case HintKind::kEmptySkippedLine:
                hint.line = dimension_line() + 1;
                break;
            case HintKind::kMissingSkippedLine:
                hint.line = record_.skipped.line();
                break;
            case HintKind::kUtf16:
                hint.line = 1;
                break;
            default:
                hint.line = failure.line;
        }
    }
}

std::optional<Hint> Diagnosis::flag_like_hint() const {
    if (!record_.flag_like_row) return std::nullopt;
    return Hint{HintKind::kHeightTooLarge,
                say("row {} of {} looks like a flag line: the blocks may hold fewer rows "
                    "than H = {}",
                    record_.flag_like_row->row + 1,
                    section_name(record_.flag_like_row->section, record_.flag_like_row->layer),
                    record_.height)};
}

// `written` is W as the dimension line gives it, while the record holds the W taken from the rows.
// With 12 written and 10 taken, the text tells of 10 characters, 2 fewer than W = 12; the smaller
// is taken from the larger, so the difference has no minus sign.
Hint Diagnosis::width_from_rows_hint(int32_t written, bool every) const {
    const int32_t shown = record_.width;
    const bool fewer = shown < written;
    const std::string rows =
        every ? std::string("every row") : std::string("rows 1 and 2 of the hex terrain map");
    const std::string then =
        every ? std::string("the map passes with it")
              : say("the reading on takes W = {}, and what fails with it is told below", shown);
    return {HintKind::kWidthFromRows,
            say("{} {} {}, {} {} than W = {}: W may be {}; the dimension line gives W, the "
                "characters of a row, first ({})",
                rows, every ? "holds" : "hold",
                count_of(static_cast<uint64_t>(shown), "character", "characters"),
                fewer ? written - shown : shown - written, fewer ? "fewer" : "more", written, shown,
                then),
            dimension_line(), 0};
}

}  // namespace explain
