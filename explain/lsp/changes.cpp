// A message's changes made in one pass over a gap buffer: the text before
// the gap at the buffer's start, the text after it at the buffer's end,
// the gap as large as every change's new text together, so that it never
// grows. The line starts before the gap are offsets in the text (the
// Text's own index, cut short), those after it the buffer positions of the
// bytes that end their lines, which no change before them moves.
#include <algorithm>
#include <cstring>

#include "explain/fix/line_ends.h"
#include "explain/lsp/chunks.h"
#include "explain/lsp/document.h"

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
        // the status of a CR just before it.
        std::optional<uint64_t>& uncertain = text_.uncertain_line_end_;
        if (uncertain && *uncertain + 1 < lowest_change_) return;
        uncertain.reset();
        const std::size_t found =
            fix::find_lone_cr(text_.bytes_, lowest_change_ == 0 ? 0 : lowest_change_ - 1);
        if (found != std::string::npos) uncertain = found;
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
        const uint64_t start = line_start(line);
        uint64_t end = line_start(line + 1);
        if (end > start && at(end - 1) == '\n') --end;
        if (end > start && at(end - 1) == '\r') --end;
        return end;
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
            const char c = buffer_[byte];
            if (c == '\n') {
                starts.push_back(byte + 1);
            } else if (c == '\r') {
                const uint64_t next = byte + 1 < gap_start_ ? byte + 1 : gap_end_;
                if (next == buffer_.size() || buffer_[next] != '\n') starts.push_back(byte + 1);
            }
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

void Text::apply(const std::vector<Change>& changes, Encoding encoding, const Batching& batching) {
    // A whole text makes every change before it moot.
    std::size_t first = 0;
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (!changes[i].range) first = i;
    if (first < changes.size() && !changes[first].range) {
        bytes_.assign(changes[first].text);
        index();
        ++first;
    }
    if (first >= changes.size()) return;
    if (first + 1 == changes.size())
        return change_one(*changes[first].range, changes[first].text, encoding);
    std::size_t room = 0;
    for (std::size_t i = first; i < changes.size(); ++i)
        room += changes[i].text.size();
    std::size_t i = first;
    {
        const uint64_t enough = batching.gap_travels * bytes_.size();
        Gap gap(*this, room);
        for (; i < changes.size() && gap.travelled() < enough; ++i)
            gap.change(changes[i].range, changes[i].text, encoding);
        gap.close();
    }
    if (i == changes.size()) return;
    Chunks chunks(*this, batching.chunk_bytes);
    for (; i < changes.size(); ++i)
        chunks.change(*changes[i].range, changes[i].text, encoding);
    chunks.close();
}

// The change replaces its bytes in place and finds again only the line
// starts that its bytes and the byte before them end: those after it move
// by its length. A gap moved out to a 21 MB map's middle and back, with
// half its line starts, cost 1.5 ms of a 9 ms check after typing.
void Text::change_one(const Range& range, std::string_view with, Encoding encoding) {
    const uint64_t start = offset(range.start, encoding);
    const uint64_t end = std::max(start, offset(range.end, encoding));
    bytes_.replace(start, end - start, with);
    // The byte before the change ends a line or not by the byte after it.
    const uint64_t from = start == 0 ? 0 : start - 1;
    const auto first = std::upper_bound(line_starts_.begin(), line_starts_.end(), from);
    const auto after = std::upper_bound(first, line_starts_.end(), end);
    std::vector<uint64_t> found;
    const uint64_t changed_end = start + with.size();
    for (uint64_t byte = from; byte < changed_end; ++byte) {
        const char c = bytes_[byte];
        if (c == '\n' || (c == '\r' && fix::is_lone_cr(bytes_, byte))) found.push_back(byte + 1);
    }
    const std::size_t at = static_cast<std::size_t>(first - line_starts_.begin());
    for (auto moved = after; moved != line_starts_.end(); ++moved)
        *moved = *moved - (end - start) + with.size();
    line_starts_.erase(first, after);
    line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(at), found.begin(),
                        found.end());
    // The bytes before the change are as they were, but for the status of
    // a CR just before it.
    if (uncertain_line_end_ && *uncertain_line_end_ + 1 < start) return;
    uncertain_line_end_.reset();
    const std::size_t lone = fix::find_lone_cr(bytes_, from);
    if (lone != std::string::npos) uncertain_line_end_ = lone;
}

void Document::add(std::optional<Range> range, std::string with) {
    // A whole text makes every change before it moot, and frees their bytes.
    if (!range) kept_.clear();
    kept_.push_back({range, std::move(with)});
}

void Document::settle(Encoding encoding) {
    if (kept_.empty()) return;
    std::vector<Change> changes;
    changes.reserve(kept_.size());
    for (const Kept& kept : kept_)
        changes.push_back({kept.range, kept.text});
    text.apply(changes, encoding);
    kept_.clear();
}

}  // namespace explain::lsp
