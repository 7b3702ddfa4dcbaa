/*
 * Builds the hover text for one byte of the map. hover_text() turns the offset into the tool's
 * line and column, asks the layout which part holds it, and returns early where no row can be
 * described: uncertain line ends, the dimension line, lines after a failure, the header, skipped
 * and flag lines. What remains is a line of a block, told by block_adds(), followed by the
 * character itself, told by character_words(). The order of these checks matters, since the later
 * ones rely on the part being present and on the line having been read.
 */
#include "explain/lsp/hover.h"

#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::lsp {

namespace {

std::string block_adds(const Part& part) {
    const std::string name = section_name(part.part, part.layer);
    std::string lines = part.first_line == part.last_line
                            ? say("line {}", part.first_line)
                            : say("lines {}-{}", part.first_line, part.last_line);
    // Without a sum the block was cut short by the failure, so the text says how far it was read
    // instead of giving a number.
    if (!part.adds) return say("{} ({}), read up to the failure", name, lines);
    return say("{} ({}) adds {}", name, lines, *part.adds);
}

// `character` may be several bytes long and serves for the name alone; the weight or value is
// worked out from `byte`, its first byte.
std::string character_words(const Part& part, unsigned char byte, std::string_view character) {
    const std::string name = character_name(character);
    switch (part.part) {
        case MapPart::kTerrain: {
            const unsigned weight = rows::kTerrainWeights.of[byte];
            if (weight != 0) return say("{}: terrain, weight {}", name, weight);
            // An upper-case letter gets the longer hint only if its lower-case form has a weight;
            // otherwise the plain answer below serves.
            if (byte >= 'A' && byte <= 'Z' && rows::kTerrainWeights.of[byte - 'A' + 'a'] != 0)
                return say(
                    "{}: no terrain letter, adds 0 ('{}' adds {}: terrain letters are "
                    "lower case)",
                    name, std::string(1, static_cast<char>(byte - 'A' + 'a')),
                    rows::kTerrainWeights.of[byte - 'A' + 'a']);
            return say("{}: no terrain letter, adds 0", name);
        }
        case MapPart::kElevation:
            return say("{}: elevation, adds nothing to the checksum", name);
        case MapPart::kHexside: {
            const auto adds =
                static_cast<int32_t>(rows::row_value(&byte, 1, rows::RowKind::kHexside));
            // By the rule in this message '!' (code 33) adds 1, while a byte of 0xFF, read as -1,
            // adds -33.
            return say("{}: layer value, adds {} (its code as a signed byte, minus 32)", name,
                       adds);
        }
        default:
            return name;
    }
}

}  // namespace

std::optional<std::string> hover_text(const Layout& layout, uint64_t offset) {
    const Report& report = layout.report();
    const std::string& bytes = layout.text().bytes();
    const uint64_t line = layout.tool_line_of(offset);
    // Columns count bytes from 1: with a line start of 40, offset 44 is column 5. A character of
    // several bytes earlier in the line therefore moves the column by more than one.
    const uint64_t column = offset - layout.tool_line_start(line) + 1;
    const std::string place = say("line {}, column {}", line, column);
    // Past a line end that the client may count otherwise, the position
    // may not be where the client means.
    if (const auto uncertain = layout.text().uncertain_line_end(); uncertain && offset > *uncertain)
        return "after a line end that editors count differently (see the diagnostic on it): "
               "mend the line ends first";
    const Part* part = layout.part_at(offset);
    // Both numbers must have been read. With fewer, the line falls through to the cases below, as
    // W + H would have no meaning.
    if (part != nullptr && part->part == MapPart::kDimensions && report.dimension_numbers == 2)
        return say(
            "{}: the dimension line, W = {} (the row length) and H = {} (the rows of "
            "each block): W + H adds {}",
            place, report.width, report.height, static_cast<int64_t>(report.width) + report.height);
    // The failing line itself is not caught here and goes on to the ordinary cases; only the lines
    // after it count as unread.
    if (const auto& failure = report.failure; failure && line > failure->line) {
        std::string unread =
            say("{}: not read, since the map fails on line {}", place, failure->line);
        // What the reading on, past the tool's stop, finds of this line.
        for (const FurtherFailure& further : report.more_failures)
            if (!further.shift && further.failure.line == line)
                unread += "; " + further_failure_words(report, further);
        return unread;
    }
    // Checked only now, because a line after the failure gets its answer above whether or not it
    // belongs to a part. The code below dereferences `part` freely.
    if (part == nullptr) return std::nullopt;
    // The verdict here too, for clients that show no code lens.
    if (part->part == MapPart::kHeader)
        return place + ": the header line, which is not read\n\nthe map: " + verdict_words(report);
    if (part->part == MapPart::kSkipped) return place + ": the skipped line, which is not read";
    if (part->part == MapPart::kHexside && line == part->flag_line)
        return say("{}: the flag line of {}: {}", place, layer_name(part->layer),
                   part->present ? "1, the layer's rows follow" : "0, the layer is absent");
    // A row's number, where the block's rows stand one a line.
    std::string where =
        part->rows == part->last_line - part->first_line + 1
            ? say("{}: row {} of H = {} of {}", place, line - part->first_line + 1, report.height,
                  block_adds(*part))
            : say("{}: a line of {}, whose {} rows read stand on {} lines (a line longer than "
                  "a read is more than one row)",
                  place, block_adds(*part), part->rows, part->last_line - part->first_line + 1);
    // Tested before bytes[offset] is read, so a position at or beyond the line's end never reaches
    // the character lookup.
    if (offset >= layout.tool_line_end(line)) return where + "\n\nthe line end";
    // Column W is the last of the row: with W = 5, column 5 is still described and column 6 gets
    // this answer.
    if (report.width > 0 && column > static_cast<uint64_t>(report.width))
        return where + say("\n\npast the W = {} characters of a row", report.width);
    const auto byte = static_cast<unsigned char>(bytes[offset]);
    // A length of 0 becomes 1, so that a byte which starts no valid UTF-8 character is still
    // shown, by itself.
    std::size_t length = utf8_length(bytes, offset);
    if (length == 0) length = 1;
    return where + "\n\n" +
           character_words(*part, byte, std::string_view(bytes).substr(offset, length));
}

}  // namespace explain::lsp
