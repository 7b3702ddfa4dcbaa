// The report for programs: the same facts as the text, under field names
// that stay (see doc/telmcksum-explain.1).
#include <optional>
#include <string>
#include <vector>

#include "explain/reports/formats.h"
#include "explain/reports/json.h"
#include "explain/reports/names.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

using json::array;
using json::Object;

// Lines count from 1, so 0 stands for no line and becomes null. A hint's column goes through the
// same helper.
std::optional<int64_t> line_or_null(uint64_t line) {
    if (line == 0) return std::nullopt;
    return static_cast<int64_t>(line);
}

// A hint's text is ASCII but for the characters it names, which are valid
// UTF-8. Warnings tell where they point.
std::string hints(const std::vector<Hint>& list, int depth, bool places = false) {
    std::vector<std::string> items;
    for (const Hint& hint : list) {
        Object object(depth + 1, true);
        // The text goes in through raw because json_string is told here that UTF-8 may pass. If
        // the text as a whole is not valid UTF-8, json_string falls back to one escape for each
        // byte of 128 and above.
        object.text("kind", hint_key(hint.kind)).raw("text", json_string(hint.text, true));
        if (places)
            object.number("line", line_or_null(hint.line))
                .number("column", line_or_null(hint.column));
        items.push_back(object.str());
    }
    return array(items, depth);
}

std::string characters(const Report& report, int depth) {
    std::vector<std::string> items;
    // The index is the byte value itself, so the elements come out in order of code, and a byte
    // that does not occur is left out.
    for (unsigned c = 0; c < 256; ++c) {
        if (report.terrain_counts[c] == 0) continue;
        const unsigned weight = rows::kTerrainWeights.of[c];
        // The count is widened to a signed 64-bit number first, so count * weight below is worked
        // out in 64 bits: a count of 3 with weight 5 adds 15, and a large product does not wrap at
        // 32 bits.
        const auto count = static_cast<int64_t>(report.terrain_counts[c]);
        items.push_back(Object(depth + 1, true)
                            .text("character", std::string(1, static_cast<char>(c)))
                            .number("code", c)
                            .number("count", count)
                            .number("weight", weight)
                            .number("adds", count * weight)
                            .str());
    }
    return array(items, depth);
}

std::string block_object(const Report& report, const BlockSum& block, int depth) {
    // Layers are numbered from 0 inside and from 1 in the report. For the other blocks layer and
    // flag_line are null rather than left out.
    const bool layer = block.part == MapPart::kHexside;
    Object object(depth);
    // rows is null for the dimension line. The result of wraps_words may be dereferenced because
    // it holds a value exactly when block.wraps is set, the condition tested before it.
    object.text("block", block_key(block.part))
        .text("title", block_words(report, block))
        .text("lines", block_lines(block))
        .number("layer", layer ? std::optional<int64_t>(block.layer + 1) : std::nullopt)
        .flag("present", block.present)
        .number("flag_line", layer ? line_or_null(block.flag_line) : std::nullopt)
        .number("first_line", line_or_null(block.first_line))
        .number("last_line", line_or_null(block.last_line))
        .number("rows", block.part == MapPart::kDimensions ? std::nullopt
                                                           : std::optional<int64_t>(block.rows))
        .number("adds", block.adds)
        .number("sum_after", block.sum_after)
        .flag("wraps", block.wraps)
        .raw("wraps_words", block.wraps ? json_string(*wraps_words(block)) : "null");
    // This key is in the terrain block alone; the other blocks lack it instead of holding null.
    if (block.part == MapPart::kTerrain) object.raw("characters", characters(report, depth + 1));
    return object.str();
}

// Where each part read lies, in the order read.
std::string layout(const Report& report, int depth) {
    std::vector<std::string> items;
    for (const Place& place : report.layout) {
        // A flag line and the rows of a layer are separate places here, unlike in a block, where
        // one object carries both flag_line and first_line.
        const bool layer = place.part == MapPart::kFlag || place.part == MapPart::kHexside;
        const bool rows = place.part == MapPart::kTerrain || place.part == MapPart::kElevation ||
                          place.part == MapPart::kHexside;
        items.push_back(
            Object(depth + 1, true)
                .text("part", block_key(place.part))
                .number("layer", layer ? std::optional<int64_t>(place.layer + 1) : std::nullopt)
                .number("first_line", static_cast<int64_t>(place.first_line))
                .number("last_line", static_cast<int64_t>(place.last_line))
                .number("offset", static_cast<int64_t>(place.begin))
                .number("end", static_cast<int64_t>(place.end))
                .number("rows", rows ? std::optional<int64_t>(place.rows) : std::nullopt)
                .str());
    }
    return array(items, depth);
}

// Writes the first failure and those after it in one shape. With `further` given, three more keys
// follow at the end: number, message and shift.
std::string failure_object(const Report& report, const Failure& failure, int depth,
                           const FurtherFailure* further = nullptr) {
    const std::optional<std::string> lengths = lengths_words(report, failure);
    const auto optional_number = [](const auto& value) {
        return value ? std::optional<int64_t>(*value) : std::nullopt;
    };
    Object object(depth);
    object.text("block", failure_key(failure.section))
        .number("layer", failure.section == MapPart::kFlag ||
                                 failure.section == MapPart::kHexside ||
                                 failure.section == MapPart::kRestOfFlagLine
                             ? std::optional<int64_t>(failure.layer + 1)
                             : std::nullopt)
        .number("row", failure.has_row ? std::optional<int64_t>(failure.row + 1) : std::nullopt)
        .number("rows", failure.has_row ? std::optional<int64_t>(report.height) : std::nullopt)
        .text("where", where_in_map(report, failure))
        .number("line", static_cast<int64_t>(failure.line))
        .number("offset", static_cast<int64_t>(failure.offset))
        .number("expected_length", optional_number(failure.expected_length))
        .number("found_length", optional_number(failure.found_length))
        .raw("lengths", lengths ? json_string(*lengths) : "null")
        .raw("text", failure.text ? json_string(*failure.text) : "null")
        .raw("shown", failure.text ? json_string(shown(*failure.text)) : "null")
        .raw("file_line", failure.file_line ? json_string(*failure.file_line) : "null")
        .raw("scanned", failure.scanned ? json_string(*failure.scanned) : "null")
        .flag("nul", failure.nul)
        .number("numbers", optional_number(failure.numbers))
        .number("flag", optional_number(failure.flag))
        .number("data_end", optional_number(failure.data_end))
        .raw("hints", hints(failure.hints, depth + 1, true));
    if (further) {
        object.number("number", further->number).raw("message", json_string(further->message));
        // shift is written as null where there is none, so the keys of a further failure do not
        // vary.
        if (const auto& shift = further->shift)
            object.raw("shift", Object(depth + 1, true)
                                    .number("line", static_cast<int64_t>(shift->line))
                                    .raw("text", json_string(shift->text, true))
                                    .str());
        else
            object.raw("shift", "null");
    }
    return object.str();
}

std::string more_failures(const Report& report, int depth) {
    std::vector<std::string> items;
    for (const FurtherFailure& further : report.more_failures)
        items.push_back(failure_object(report, further.failure, depth + 1, &further));
    return array(items, depth);
}

// Where no map was found: a failure of the folder's files, with no place in
// a map, whose hints say why.
std::string not_found_object(const Report& report, int depth) {
    Object object(depth);
    // The keys and their order match what failure_object writes without a further failure, so a
    // program reads both alike. A key added there has to be added here too.
    object.text("block", "file");
    for (const char* key : {"layer", "row", "rows"})
        object.raw(key, "null");
    object.text("where", "the files of the folder");
    for (const char* key : {"line", "offset", "expected_length", "found_length", "lengths", "text",
                            "shown", "file_line", "scanned"})
        object.raw(key, "null");
    object.flag("nul", false);
    for (const char* key : {"numbers", "flag", "data_end"})
        object.raw(key, "null");
    object.raw("hints", hints(report.not_found_hints, depth + 1, true));
    return object.str();
}

}  // namespace

std::string json_object(const Report& report) {
    // The object is an element of the outer array, hence depth 1, which goes with the two blanks
    // JsonWriter writes before it. The arrays inside are one level deeper, and the blocks two.
    constexpr int kDepth = 1;
    // passes is not looked at here: a map that does not pass but has no failure recorded still
    // gets its sum and exact_sum, while its checksum is null.
    const bool failing = report.failure.has_value() || !report.found;
    std::vector<std::string> blocks;
    for (const BlockSum& block : report.blocks)
        blocks.push_back(block_object(report, block, kDepth + 2));
    // With one number read, width is given and height is null; with none, both are null.
    const int numbers = report.dimension_numbers;
    Object object(kDepth);
    // path may lose bytes, since json_name puts U+FFFD for each byte that is not UTF-8; path_bytes
    // then holds the real name in hexadecimal. The byte e9 followed by ".map" gives "e92e6d6170".
    // The test for empty blocks must come before back(), which needs an element. A recorded
    // failure takes precedence over a map that was not found.
    object.raw("path", json_name(report.path))
        .raw("path_bytes", is_utf8(report.path) ? "null" : json_string(hex_bytes(report.path)))
        .raw("map_file", json_name(report.map_file))
        .flag("found", report.found)
        .flag("passes", report.passes)
        .raw("message", report.message.empty() ? "null" : json_string(report.message))
        .text("verdict", verdict_words(report))
        .number("checksum", report.passes ? std::optional<int64_t>(report.checksum) : std::nullopt)
        .number("return_code", report.return_code)
        .number("width", numbers >= 1 ? std::optional<int64_t>(report.width) : std::nullopt)
        .number("height", numbers >= 2 ? std::optional<int64_t>(report.height) : std::nullopt)
        .raw("blocks", array(blocks, kDepth + 1))
        .raw("layout", layout(report, kDepth + 1))
        .number("sum", failing || report.blocks.empty()
                           ? std::nullopt
                           : std::optional<int64_t>(report.blocks.back().sum_after))
        .number("exact_sum", failing ? std::nullopt : std::optional<int64_t>(report.exact_sum))
        .flag("wrapped", report.wrapped)
        .raw("failure", report.failure  ? failure_object(report, *report.failure, kDepth + 1)
                        : !report.found ? not_found_object(report, kDepth + 1)
                                        : "null")
        .raw("more_failures", more_failures(report, kDepth + 1))
        .number("more_failures_bound", kMostFurtherFailures)
        .flag("more_failures_cut", report.more_failures_cut)
        .raw("more_failures_words", report.more_failures.empty() && !report.more_failures_cut
                                        ? "null"
                                        : json_string(more_failures_words(report)))
        .raw("warnings", hints(report.warnings, kDepth + 1, true));
    return object.str();
}

namespace {

// One array, an element for each map.
class JsonWriter : public Writer {
  public:
    void begin(std::FILE* out) override { std::fputs("[", out); }
    void map(std::FILE* out, const Explained& map) override {
        const std::string object = json_object(map.report);
        // The comma goes before an element rather than after it, so that nothing has to be known
        // about whether another map follows.
        std::fputs(first_ ? "\n  " : ",\n  ", out);
        std::fputs(object.c_str(), out);
        first_ = false;
    }
    // With no map written the output is "[]" on one line; otherwise the closing bracket gets a
    // line of its own.
    void end(std::FILE* out) override { std::fputs(first_ ? "]\n" : "\n]\n", out); }

  private:
    // Shared by map and end, and not reset by begin, so one writer serves one array.
    bool first_ = true;
};

}  // namespace

std::unique_ptr<Writer> make_json_writer() {
    return std::make_unique<JsonWriter>();
}

}  // namespace explain
