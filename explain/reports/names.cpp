/*
 * Turns the parts and outcomes of a map into fixed keys and English phrases. One constexpr table,
 * indexed by MapPart, holds the keys and titles; section_name fills in the layer's number, and the
 * phrases for places and blocks are built on top of it. The longer sentences are put together with
 * say and count_of from a report that is read but not changed. Layers and rows come in numbered
 * from 0 and go out numbered from 1.
 */
#include "explain/reports/names.h"

#include "explain/reports/text.h"

namespace explain {

namespace {

// The two keys differ for a layer's rows alone: a failure there is under "hexside", while the
// block is called "layer".
struct PartNames {
    MapPart part;
    const char* failure_key;
    const char* block_key;
    const char* title;  // "{}" for the layer's number
};

// In the order of MapPart.
constexpr PartNames kNames[] = {
    {MapPart::kHeader, "header", "header", "the header line"},
    {MapPart::kDimensions, "dimensions", "dimensions", "the dimension line"},
    {MapPart::kSkipped, "skipped", "skipped", "the skipped line"},
    {MapPart::kTerrain, "terrain", "terrain", "the hex terrain map"},
    {MapPart::kElevation, "elevation", "elevation", "the elevation map"},
    {MapPart::kFlag, "flag", "flag", "the flag line of layer {}"},
    {MapPart::kRestOfFlagLine, "flag", "flag", "the flag line of layer {}"},
    {MapPart::kHexside, "hexside", "layer", "layer {}"},
};

// Evaluated at compile time by the assertion below. Together with the check on the size of kNames,
// it is what lets names_of index by the enumerator's value without a search or a bounds test.
constexpr bool in_order() {
    for (std::size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (static_cast<std::size_t>(kNames[i].part) != i) return false;
    return true;
}
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<std::size_t>(MapPart::kHexside) + 1,
              "names for each part");
static_assert(in_order(), "the names in the order of MapPart");

const PartNames& names_of(MapPart part) {
    return kNames[static_cast<int>(part)];
}

}  // namespace

const char* failure_key(MapPart part) {
    return names_of(part).failure_key;
}

const char* block_key(MapPart part) {
    return names_of(part).block_key;
}

std::string section_name(MapPart part, int32_t layer) {
    // say fills "{}" where the title has one, so for a part without layers the number is dropped
    // and the layer passed has no effect. Layer 3 of kHexside gives "layer 4".
    return say(names_of(part).title, layer + 1);
}

std::string block_title(MapPart part, int32_t layer) {
    const std::string name = section_name(part, layer);
    // rfind with position 0 can match at the start alone, so this is a test for a prefix: "the hex
    // terrain map" becomes "hex terrain map", and "layer 4" stays as it is.
    return name.rfind("the ", 0) == 0 ? name.substr(4) : name;
}

std::string layer_name(int32_t layer) {
    return section_name(MapPart::kHexside, layer);
}

std::string where_in_map(const Report& report, const Failure& failure) {
    const std::string block = section_name(failure.section, failure.layer);
    if (!failure.has_row) return block;
    return say("row {} of {} of {}", failure.row + 1, report.height, block);
}

std::optional<std::string> lengths_words(const Report& /*report*/, const Failure& failure) {
    if (!failure.expected_length || !failure.found_length) return std::nullopt;
    // The W the row was measured against: the reading on may take the W
    // that the rows show.
    const auto width = static_cast<int32_t>(*failure.expected_length - 1u);
    return say("{} expected (W = {} and the line end), {} found", *failure.expected_length, width,
               *failure.found_length);
}

std::string verdict_words(const Report& report) {
    std::string verdict;
    if (report.passes)
        verdict = say("passes, checksum {}", report.checksum);
    else if (!report.message.empty())
        verdict = report.message;
    else
        verdict = "fails without a message (the sum is exactly -1)";
    return say("{}, return code {}", verdict, report.return_code);
}

std::string block_lines(const BlockSum& block) {
    const bool layer = block.part == MapPart::kHexside;
    const uint64_t first = layer ? block.flag_line : block.first_line;
    const uint64_t last = block.last_line != 0 ? block.last_line : first;
    if (first == 0) return "";
    return first == last ? say("line {}", first) : say("lines {}-{}", first, last);
}

std::string block_words(const Report& report, const BlockSum& block) {
    if (block.part == MapPart::kDimensions)
        return say("W + H, W = {} and H = {}", report.width, report.height);
    const std::string title = block_title(block.part, block.layer);
    if (block.part != MapPart::kHexside) return title + ", " + count_of(block.rows, "row", "rows");
    if (!block.present) return title + ": absent";
    return say("{}: flag on line {}, {}", title, block.flag_line,
               count_of(block.rows, "row", "rows"));
}

std::optional<std::string> wraps_words(const BlockSum& block) {
    if (!block.wraps) return std::nullopt;
    return "the 32-bit sum wraps around";
}

namespace {

// How each failure after the first was found, wherever one is told.
constexpr char kReadingOn[] = "read on as if each failure were mended";

}  // namespace

std::string more_failures_words(const Report& report) {
    const std::size_t count = report.more_failures.size();
    // When the reading was cut short, count is how many failures are told, not how many there are,
    // hence "more than".
    if (report.more_failures_cut)
        return say(
            "{}: more than {} more fail; the first {} are told, and the reading stopped "
            "there",
            kReadingOn, kMostFurtherFailures, count);
    return say("{}: {} more {} (at most {} are told)", kReadingOn, count,
               count == 1 ? "fails" : "fail", kMostFurtherFailures);
}

std::string further_failure_words(const Report& report, const FurtherFailure& further) {
    return say("{}, it is failure {}: {}, {}", kReadingOn, further.number, further.message,
               where_in_map(report, further.failure));
}

}  // namespace explain
