#include "explain/lsp/layout.h"

#include <algorithm>

namespace explain::lsp {

Layout::Layout(const Text& text, Report report) : text_(&text), report_(std::move(report)) {
    const std::string& bytes = text.bytes();
    lf_starts_.push_back(0);
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        lf_starts_.push_back(at + 1);

    // The dimension line: the first after the header that holds anything
    // but white space, as the scan skips blank lines.
    const uint64_t lines = lf_starts_.size();
    for (uint64_t line = 2; line <= lines && dimension_line_ == 0; ++line) {
        const std::string_view held = std::string_view(bytes).substr(
            tool_line_start(line), tool_line_end(line) - tool_line_start(line));
        if (held.find_first_not_of(" \t\r\v\f") != std::string_view::npos) dimension_line_ = line;
    }
    parts_.push_back({MapPart::kHeader, 0, 1, 1, 0, true, std::nullopt});
    for (const BlockSum& block : report_.blocks) {
        if (block.part == MapPart::kDimensions) {
            parts_.push_back(
                {MapPart::kDimensions, 0, dimension_line_, dimension_line_, 0, true, block.adds});
            if (block.last_line > dimension_line_)
                parts_.push_back({MapPart::kSkipped, 0, block.last_line, block.last_line, 0, true,
                                  std::nullopt});
            continue;
        }
        parts_.push_back({block.part, block.layer, block.first_line, block.last_line,
                          block.flag_line, block.present, block.adds});
    }
    // The block that the failure stopped in, up to its failing line.
    if (const auto& failure = report_.failure; failure && failure->has_row) {
        const MapPart part =
            failure->section == MapPart::kHexside || failure->section == MapPart::kFlag
                ? MapPart::kHexside
                : failure->section;
        const uint64_t first = failure->block_first_line;
        uint64_t flag_line = 0;
        if (part == MapPart::kHexside && first > 1) flag_line = first - 1;
        parts_.push_back(
            {part, failure->layer, first, failure->line, flag_line, true, std::nullopt});
    }
}

uint64_t Layout::tool_line_start(uint64_t line) const {
    if (line == 0) return 0;
    return line <= lf_starts_.size() ? lf_starts_[line - 1] : text_->bytes().size();
}

uint64_t Layout::tool_line_end(uint64_t line) const {
    const std::string& bytes = text_->bytes();
    const uint64_t start = tool_line_start(line);
    uint64_t end = line < lf_starts_.size() ? lf_starts_[line] - 1 : bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    return end;
}

uint64_t Layout::tool_line_of(uint64_t offset) const {
    const auto after = std::upper_bound(lf_starts_.begin(), lf_starts_.end(), offset);
    return static_cast<uint64_t>(after - lf_starts_.begin());
}

const Part* Layout::part_at(uint64_t line) const {
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
        if (part->part == MapPart::kHexside && part->flag_line == line) return &*part;
        if (part->first_line != 0 && part->first_line <= line && line <= part->last_line)
            return &*part;
    }
    return nullptr;
}

}  // namespace explain::lsp
