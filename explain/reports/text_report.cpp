// The report for people: a verdict line, then the blocks of a passing map,
// or where and why a failing one fails.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "explain/reports/formats.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

// Width counts bytes; a text already that long comes back whole, never cut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string right_aligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Walks the byte values from 0 to 255, so the list stands in byte order, not by frequency. A
// character of weight 0 is listed too, as only the count decides, and the first entry alone spells
// out the word "weight". Empty where nothing was counted.
std::string character_counts(const Report& report) {
    std::string text;
    for (unsigned c = 0; c < 256; ++c) {
        const uint64_t count = report.terrain_counts[c];
        if (count == 0) continue;
        const unsigned weight = rows::kTerrainWeights.of[c];
        text += say(text.empty() ? "'{}' {} (weight {})" : ", '{}' {} ({})",
                    shown(std::string(1, static_cast<char>(c))), count, weight);
    }
    return text;
}

// The blocks as a table: their lines, what they are, and what they add.
void write_blocks(std::FILE* out, const Report& report) {
    struct Row {
        std::string lines, what, adds, note;
    };
    // The rows are gathered before any is written, since each column is as wide as its widest
    // entry.
    std::vector<Row> rows;
    for (const BlockSum& block : report.blocks) {
        const bool layer = block.part == MapPart::kHexside;
        Row row = {block_lines(block), block_words(report, block), "", ""};
        // A layer that is not present keeps an empty sum, which the steps below take as a row
        // without a number; a block that adds 0 still shows its 0.
        if (!layer || block.present) row.adds = std::to_string(block.adds);
        if (const std::optional<std::string> wraps = wraps_words(block))
            row.note = "  (" + *wraps + ")";
        rows.push_back(row);
        if (block.part == MapPart::kTerrain && block.rows != 0)
            rows.push_back({"", "  " + character_counts(report), "", ""});
    }
    std::string total = "the sum";
    // Reads the last block, so a report marked as wrapped must hold at least one.
    if (report.wrapped) total += say(", which wraps to {}", report.blocks.back().sum_after);
    rows.push_back({"", total, std::to_string(report.exact_sum), ""});
    std::size_t lines_width = 0, what_width = 0, adds_width = 0;
    for (const Row& row : rows) {
        lines_width = std::max(lines_width, row.lines.size());
        // Rows without a number, such as the character counts, don't widen this column: a long
        // list would push the numbers far to the right.
        if (!row.adds.empty()) what_width = std::max(what_width, row.what.size());
        adds_width = std::max(adds_width, row.adds.size());
    }
    for (const Row& row : rows) {
        std::string line = "  " + padded(row.lines, lines_width) + "  " + row.what;
        // The 4 is the two blanks before the first column and the two after it. With widths 5 and
        // 10 the line is filled to 19 bytes, then come two blanks and the number. Rows without a
        // number skip this and so end without trailing blanks.
        if (!row.adds.empty())
            line = padded(line, 4 + lines_width + what_width) + "  " +
                   right_aligned(row.adds, adds_width);
        std::fputs((line + row.note + "\n").c_str(), out);
    }
}

void write_failure(std::FILE* out, const Report& report, const Failure& failure,
                   const std::string& indent = "  ") {
    // Labels are filled to 8 bytes, so the texts line up: "where" gets three blanks, "length" two.
    const auto item = [out, &indent](const char* label, const std::string& text) {
        std::fputs((indent + padded(label, 8) + text + "\n").c_str(), out);
    };
    item("where", say("line {}, offset {}: {}", failure.line, failure.offset,
                      where_in_map(report, failure)));
    if (const std::optional<std::string> lengths = lengths_words(report, failure))
        item("length", *lengths);
    // `scanned` is read unchecked, so it must be set wherever `file_line` is.
    if (failure.file_line)
        item("line", "\"" + shown(*failure.file_line) +
                         "\" as the file holds it; the scan took \"" + shown(*failure.scanned) +
                         "\"");
    // At most one branch of this chain writes. The dimension and flag cases come first because
    // they too carry `text`, which the general case would show without the numbers read before it.
    // Here `numbers` must be set: 0 means that not even W was read, anything else shows W.
    if (failure.section == MapPart::kDimensions && failure.text)
        item("read",
             (*failure.numbers == 0 ? std::string("no number") : say("W = {}", report.width)) +
                 ", then \"" + shown(*failure.text) + "\"");
    else if (failure.section == MapPart::kFlag && failure.numbers && *failure.numbers >= 0 &&
             failure.text)
        item("read", (failure.flag ? say("the flag {}", *failure.flag) : "no number") +
                         std::string(", then \"") + shown(*failure.text) + "\"");
    else if (failure.text)
        item("line", "\"" + shown(*failure.text) +
                         (failure.nul ? "\\x00\", and the line goes on "
                                        "after the NUL"
                                      : "\""));
    else if (failure.data_end)
        item("read", say("nothing: the data end at offset {}", *failure.data_end));
    // Hints come last, after the facts they build on.
    for (const Hint& hint : failure.hints)
        item("hint", hint.text);
}

// Each failure after the first, under a line that says how they were found
// and how many are told at most.
void write_more_failures(std::FILE* out, const Report& report) {
    if (report.more_failures.empty()) return;
    std::fputs(("  " + more_failures_words(report) + "\n").c_str(), out);
    for (const FurtherFailure& further : report.more_failures) {
        std::fputs(say("  failure {}: {}\n", further.number, further.message).c_str(), out);
        if (further.shift)
            std::fputs(("    " + padded("shift", 8) + further.shift->text + "\n").c_str(), out);
        // Four blanks set these details below their "failure" line, which is indented by two.
        write_failure(out, report, further.failure, "    ");
    }
}

}  // namespace

// Writes the verdict, then one of three bodies: hints for a map not found, the failures, or the
// table of blocks. The first returns early, so warnings follow only the other two.
void write_text(std::FILE* out, const Report& report) {
    std::fputs((shown_name(report.path) + ": " + verdict_words(report) + "\n").c_str(), out);
    if (!report.found) {
        for (const Hint& hint : report.not_found_hints)
            std::fputs(("  hint    " + hint.text + "\n").c_str(), out);
        return;
    }
    if (report.failure) {
        write_failure(out, report, *report.failure);
        write_more_failures(out, report);
    } else
        write_blocks(out, report);
    for (const Hint& warning : report.warnings)
        std::fputs(("  warning " + warning.text + "\n").c_str(), out);
}

namespace {

// A blank line between maps.
class TextWriter : public Writer {
  public:
    // The blank line goes before each map but the first, so none trails the last; this needs one
    // writer kept for the whole run.
    void map(std::FILE* out, const Explained& map) override {
        if (!first_) std::fputs("\n", out);
        first_ = false;
        write_text(out, map.report);
    }

  private:
    bool first_ = true;
};

}  // namespace

std::unique_ptr<Writer> make_text_writer() {
    return std::make_unique<TextWriter>();
}

}  // namespace explain
