// A checked buffer as the server answers about it: the report, the lines
// as the tool counts them (ended by LF only) and the part of the map each
// line belongs to, as the run read it (Report::layout).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explain.h"
#include "explain/lsp/document.h"

namespace explain::lsp {

// A part of the map and its lines as the tool counts them, from 1.
struct Part {
    MapPart part = MapPart::kHeader;
    int32_t layer = 0;
    uint64_t first_line = 0;  // 0: no lines (an absent layer's rows)
    uint64_t last_line = 0;
    uint64_t flag_line = 0;  // a layer's
    bool present = true;
    // What it adds, when it was read to its end.
    std::optional<int64_t> adds;
    // A block's rows as read, which a line longer than a read makes more
    // than its lines.
    uint32_t rows = 0;
    // Its bytes, as Place tells them.
    uint64_t begin = 0;
    uint64_t end = 0;
};

class Layout {
  public:
    Layout(const Text& text, Report report);

    const Report& report() const { return report_; }
    const Text& text() const { return *text_; }
    const std::vector<Part>& parts() const { return parts_; }

    // Where the tool's line begins and ends (before its LF, with a CR
    // before the LF left out too), in bytes; lines from 1.
    uint64_t tool_line_start(uint64_t line) const;
    uint64_t tool_line_end(uint64_t line) const;
    // The tool's line and byte column (from 0) of a byte offset.
    uint64_t tool_line_of(uint64_t offset) const;
    // The part that holds the byte at `offset`, or else the one that holds
    // its line (the dimension line first), if any.
    const Part* part_at(uint64_t offset) const;

    Range range(uint64_t start, uint64_t end, Encoding encoding) const {
        return {text_->position(start, encoding), text_->position(end, encoding)};
    }
    // The tool's lines from `first` to `last` whole, without the last one's
    // line end.
    Range lines_range(uint64_t first, uint64_t last, Encoding encoding) const {
        return range(tool_line_start(first), tool_line_end(last), encoding);
    }

  private:
    const Text* text_;
    Report report_;
    std::vector<Part> parts_;
};

}  // namespace explain::lsp
