// A message's changes made in one pass over a gap buffer: the text before
// the gap at the buffer's start, the text after it at the buffer's end,
// the gap as large as every change's new text together, so that it never
// grows. The line starts before the gap are offsets in the text (the
// Text's own index, cut short), those after it the buffer positions of the
// bytes that end their lines, which no change before them moves.
#include <algorithm>
#include <cstring>

#include "explain/fix/line_ends.h"
#include "explain/lsp/document.h"
#include "explain/lsp/line_ends.h"

namespace explain::lsp {

class Text::Gap {
  public:
    Gap(Text& text, std::size_t room) : text_(text), buffer_(std::move(text.bytes_)) {
        gap_start_ = buffer_.size();
        buffer_.resize(buffer_.size() + room);
        gap_end_ = buffer_.size();
        lowest_change_ = gap_start_;
    }

    // The change in the text as the changes before it left it.
    void change(const std::optional<Range>& range, std::string_view with, Encoding encoding) {
        const uint64_t start = offset(range->start, encoding);
        const uint64_t end = std::max(start, offset(range->end, encoding));
        lowest_change_ = std::min(lowest_change_, start);
        move_to(start);
        remove(end - start);
        insert(with);
    }

    // The text whole again, in the Text, the gap at its end let go of.
    void close() {
        move_to(size());
        buffer_.resize(gap_start_);
        text_.bytes_ = std::move(buffer_);
        // The bytes before the lowest change are as they were, but for
        // the status of a CR just before it: the lone CRs from there on
        // found again.
        std::vector<uint64_t>& lone = text_.lone_crs_;
        const uint64_t from = lowest_change_ == 0 ? 0 : lowest_change_ - 1;
        lone.erase(std::lower_bound(lone.begin(), lone.end(), from), lone.end());
        for (std::size_t found = fix::find_lone_cr(text_.bytes_, from); found != std::string::npos;
             found = fix::find_lone_cr(text_.bytes_, found + 1))
            lone.push_back(found);
    }

    // The bytes the gap has moved over.
    uint64_t travelled() const { return travelled_; }

  private:
    std::size_t gap() const { return gap_end_ - gap_start_; }
    std::size_t size() const { return buffer_.size() - gap(); }
    std::vector<uint64_t>& front() { return text_.line_starts_; }
    uint64_t lines() const { return text_.line_starts_.size() + back_.size(); }

    uint64_t line_start(uint64_t line) const {
        const std::vector<uint64_t>& front = text_.line_starts_;
        if (line < front.size()) return front[line];
        return back_[back_.size() - 1 - (line - front.size())] - gap() + 1;
    }
    char at(uint64_t offset) const {
        return buffer_[offset < gap_start_ ? offset : offset + gap()];
    }
    // Where the line's text ends, before its line end.
    uint64_t line_end(uint64_t line) const {
        if (line + 1 >= lines()) return size();
        return line_text_end(line_start(line), line_start(line + 1),
                             [this](uint64_t offset) { return at(offset); });
    }

    uint64_t offset(const Position& position, Encoding encoding) {
        if (position.line >= lines()) return size();
        uint64_t start = line_start(position.line);
        const uint64_t end = line_end(position.line);
        // The line read in one piece: the gap moved out of it (at most the
        // line's length, which reading it costs anyway).
        if (start < gap_start_ && gap_start_ < end) move_to(start);
        const char* line = buffer_.data() + (start < gap_start_ ? start : start + gap());
        return start +
               bytes_before(std::string_view(line, end - start), position.character, encoding);
    }

    void move_to(uint64_t offset) {
        std::vector<uint64_t>& starts = front();
        travelled_ += offset < gap_start_ ? gap_start_ - offset : offset - gap_start_;
        if (offset < gap_start_) {
            const std::size_t count = gap_start_ - offset;
            std::memmove(&buffer_[gap_end_ - count], &buffer_[offset], count);
            gap_start_ -= count;
            gap_end_ -= count;
            // Lines that start after the new gap's start: their ends go behind it.
            while (starts.back() > offset) {
                back_.push_back(starts.back() - 1 + gap());
                starts.pop_back();
            }
        } else if (offset > gap_start_) {
            const std::size_t count = offset - gap_start_;
            std::memmove(&buffer_[gap_start_], &buffer_[gap_end_], count);
            gap_start_ += count;
            gap_end_ += count;
            while (!back_.empty() && back_.back() < gap_end_) {
                starts.push_back(back_.back() - gap() + 1);
                back_.pop_back();
            }
        }
    }

    // The `count` bytes after the gap.
    void remove(std::size_t count) {
        gap_end_ += count;
        while (!back_.empty() && back_.back() < gap_end_)
            back_.pop_back();
    }

    // `with` before the gap. A CR just before it ends a line or not by
    // what now follows it, and so does the last byte of `with`.
    void insert(std::string_view with) {
        std::vector<uint64_t>& starts = front();
        uint64_t from = gap_start_;
        if (from > 0 && buffer_[from - 1] == '\r') {
            --from;
            if (starts.back() == gap_start_) starts.pop_back();
        }
        std::memcpy(&buffer_[gap_start_], with.data(), with.size());
        gap_start_ += with.size();
        for (uint64_t byte = from; byte < gap_start_; ++byte) {
            const auto lf_follows = [&] {
                const uint64_t next = byte + 1 < gap_start_ ? byte + 1 : gap_end_;
                return next < buffer_.size() && buffer_[next] == '\n';
            };
            if (ends_line(buffer_[byte], lf_follows)) starts.push_back(byte + 1);
        }
    }

    Text& text_;
    std::string buffer_;
    std::size_t gap_start_;
    std::size_t gap_end_;
    // The buffer positions of the bytes that end the lines after the gap,
    // the nearest last.
    std::vector<uint64_t> back_;
    uint64_t lowest_change_;
    uint64_t travelled_ = 0;
};

std::size_t Text::apply_by_gap(const std::vector<Change>& changes, std::size_t first,
                               std::size_t room, uint64_t enough, Encoding encoding) {
    Gap gap(*this, room);
    std::size_t i = first;
    for (; i < changes.size() && gap.travelled() < enough; ++i)
        gap.change(changes[i].range, changes[i].text, encoding);
    gap.close();
    return i;
}

}  // namespace explain::lsp
