#include "explain/lsp/layout.h"

#include "explain/lsp/line_ends.h"

namespace explain::lsp {

namespace {

const BlockSum* block_of(const Report& report, MapPart part, int32_t layer) {
    for (const BlockSum& block : report.blocks)
        if (block.part == part && block.layer == layer) return &block;
    return nullptr;
}

}  // namespace

Layout::Layout(const Text& text, Report report) : text_(&text), report_(std::move(report)) {
    // Each part where the run read it; a block's rows with what the block
    // added, where it was read to its end.
    uint64_t flag_line = 0;
    for (const Place& place : report_.layout) {
        const BlockSum* block = block_of(
            report_, place.part == MapPart::kFlag ? MapPart::kHexside : place.part, place.layer);
        const std::optional<int64_t> adds =
            block ? std::optional<int64_t>(block->adds) : std::nullopt;
        switch (place.part) {
            case MapPart::kDimensions:
                // W and H on two lines are one part, from the line of W.
                if (!parts_.empty() && parts_.back().part == MapPart::kDimensions) {
                    parts_.back().last_line = place.last_line;
                    parts_.back().end = place.end;
                    break;
                }
                parts_.push_back({place.part, 0, place.first_line, place.last_line, 0, true, adds,
                                  0, place.begin, place.end});
                break;
            case MapPart::kFlag:
                // A flag of 1 whose rows fail has no block: the layer is present.
                flag_line = place.first_line;
                parts_.push_back({MapPart::kHexside, place.layer, 0, 0, flag_line,
                                  !block || block->present, adds, 0, place.begin, place.end});
                break;
            case MapPart::kTerrain:
            case MapPart::kElevation:
            case MapPart::kHexside:
                // A layer's rows and its flag line are one part.
                if (place.part == MapPart::kHexside && !parts_.empty() &&
                    parts_.back().part == MapPart::kHexside && parts_.back().first_line == 0)
                    parts_.pop_back();
                parts_.push_back({place.part, place.layer, place.first_line, place.last_line,
                                  place.part == MapPart::kHexside ? flag_line : 0, true, adds,
                                  place.rows, place.begin, place.end});
                break;
            default:
                parts_.push_back({place.part, 0, place.first_line, place.last_line, 0, true,
                                  std::nullopt, 0, place.begin, place.end});
        }
    }
}

// The tool's lines from 1, the text's from 0.
uint64_t Layout::tool_line_start(uint64_t line) const {
    return line == 0 ? 0 : text_->lf_line_start(line - 1);
}

uint64_t Layout::tool_line_end(uint64_t line) const {
    const std::string& bytes = text_->bytes();
    const uint64_t next_start =
        line < text_->lf_line_count() ? text_->lf_line_start(line) : bytes.size();
    return line_text_end(tool_line_start(line), next_start,
                         [&bytes](uint64_t at) { return bytes[at]; });
}

uint64_t Layout::tool_line_of(uint64_t offset) const {
    return text_->lf_line_of(offset) + 1;
}

const Part* Layout::part_at(uint64_t offset) const {
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part)
        if (part->begin <= offset && offset < part->end) return &*part;
    // Between the parts (white space the scans skip, a line end): the
    // dimension line first, where the skipped text stands behind the
    // numbers.
    const uint64_t line = tool_line_of(offset);
    for (const Part& part : parts_)
        if (part.part == MapPart::kDimensions && part.first_line <= line && line <= part.last_line)
            return &part;
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
        if (part->part == MapPart::kHexside && part->flag_line == line) return &*part;
        if (part->first_line != 0 && part->first_line <= line && line <= part->last_line)
            return &*part;
    }
    return nullptr;
}

}  // namespace explain::lsp
