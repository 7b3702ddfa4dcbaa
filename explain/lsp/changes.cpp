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

namespace {

// Sums of a sequence's first elements, and the element at which a sum is
// passed, each in log time (a Fenwick tree). A decrease wraps.
class Sums {
  public:
    void assign(const std::vector<uint64_t>& values) {
        tree_.assign(values.size() + 1, 0);
        for (std::size_t i = 1; i < tree_.size(); ++i) {
            tree_[i] += values[i - 1];
            const std::size_t parent = i + lowest_bit(i);
            if (parent < tree_.size()) tree_[parent] += tree_[i];
        }
    }
    void add(std::size_t at, uint64_t delta) {
        for (std::size_t i = at + 1; i < tree_.size(); i += lowest_bit(i))
            tree_[i] += delta;
    }
    // The sum of the elements before `at`.
    uint64_t before(std::size_t at) const {
        uint64_t sum = 0;
        for (std::size_t i = at; i > 0; i -= lowest_bit(i))
            sum += tree_[i];
        return sum;
    }
    // The first element with which the sum passes `sum`, and the sum before it.
    std::pair<std::size_t, uint64_t> find(uint64_t sum) const {
        std::size_t at = 0;
        uint64_t before = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < tree_.size() && before + tree_[at + step] <= sum) {
                at += step;
                before += tree_[at];
            }
        }
        return {at, before};
    }

  private:
    static std::size_t lowest_bit(std::size_t i) { return i & (~i + 1); }
    std::vector<uint64_t> tree_;  // from 1
};

// LF, or a CR that no LF of the bytes follows.
uint64_t count_line_ends(std::string_view bytes) {
    uint64_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        count += bytes[i] == '\n' || fix::is_lone_cr(bytes, i);
    return count;
}

}  // namespace

// The rest of a batch at random places, where the gap would cross a third
// of the text a change: the text in chunks of some hundred bytes, each with
// its counts of bytes and line ends, found by Sums, so that a change costs
// a chunk's length and a log of their number; joined and indexed once at
// the end. No CR LF is cut between chunks, so that each counts its line
// ends alone (a CR at a chunk's end is then one). 10,000 edits at random
// places of a 2.5 MB map took 110 ms by the gap, 9.2x one change of the
// whole text, and take 30 ms so, 2.9x (in the order of their places, by
// the gap, 23 ms, 2.2x).
class Text::Chunks {
  public:
    Chunks(Text& text, std::size_t chunk_bytes)
        : text_(text), chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
        for (std::string& piece : cut(text.bytes_))
            chunks_.push_back(counted(std::move(piece)));
        text.bytes_ = std::string();
        resum();
    }

    // The change in the text as the changes before it left it.
    void change(const Range& range, std::string_view with, Encoding encoding) {
        const uint64_t start = offset(range.start, encoding);
        const uint64_t end = std::max(start, offset(range.end, encoding));
        const auto [first, from] = locate(start);
        // The end found by the last byte removed: at its chunk's end rather
        // than the next one's start.
        auto [last, to] = locate(end == start ? start : end - 1);
        if (end > start) ++to;
        std::string& bytes = chunks_[first].bytes;
        if (first == last) {
            bytes.replace(from, to - from, with);
        } else {
            bytes.replace(from, std::string::npos, with);
            bytes.append(chunks_[last].bytes, to);
            erase(first + 1, last + 1);
        }
        settle(first);
        if (resum_) resum();
    }

    // The text whole again, in the Text, its line index made anew.
    void close() {
        std::string& bytes = text_.bytes_;
        bytes.clear();
        bytes.reserve(size_);
        for (const Chunk& chunk : chunks_)
            bytes += chunk.bytes;
        text_.index();
    }

  private:
    struct Chunk {
        std::string bytes;
        // The counts that the Sums hold.
        uint64_t size;
        uint64_t line_ends;
    };

    // Pieces of about chunk_bytes_, no CR LF cut; at least one.
    std::vector<std::string> cut(std::string_view bytes) const {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        do {
            std::size_t to = std::min(bytes.size(), from + chunk_bytes_);
            if (to < bytes.size() && bytes[to - 1] == '\r' && bytes[to] == '\n') ++to;
            pieces.emplace_back(bytes.substr(from, to - from));
            from = to;
        } while (from < bytes.size());
        return pieces;
    }

    static Chunk counted(std::string bytes) {
        const uint64_t size = bytes.size();
        const uint64_t line_ends = count_line_ends(bytes);
        return {std::move(bytes), size, line_ends};
    }
    // The chunk's counts anew, in the Sums too.
    void recount(std::size_t at) {
        Chunk& chunk = chunks_[at];
        const uint64_t size = chunk.bytes.size();
        const uint64_t line_ends = count_line_ends(chunk.bytes);
        sizes_.add(at, size - chunk.size);
        line_ends_.add(at, line_ends - chunk.line_ends);
        size_ += size - chunk.size;
        line_count_ += line_ends - chunk.line_ends;
        chunk.size = size;
        chunk.line_ends = line_ends;
    }
    void resum() {
        std::vector<uint64_t> sizes, line_ends;
        size_ = 0;
        line_count_ = 1;
        for (const Chunk& chunk : chunks_) {
            sizes.push_back(chunk.size);
            line_ends.push_back(chunk.line_ends);
            size_ += chunk.size;
            line_count_ += chunk.line_ends;
        }
        sizes_.assign(sizes);
        line_ends_.assign(line_ends);
        resum_ = false;
    }
    void erase(std::size_t from, std::size_t to) {
        const auto begin = chunks_.begin();
        chunks_.erase(begin + static_cast<std::ptrdiff_t>(from),
                      begin + static_cast<std::ptrdiff_t>(to));
        resum_ = true;
    }

    // The changed chunk no longer empty, nor a CR LF cut at its edges, nor
    // longer than twice a chunk.
    void settle(std::size_t at) {
        recount(at);
        if (chunks_[at].bytes.empty() && chunks_.size() > 1) {
            erase(at, at + 1);
            if (at > 0 && at < chunks_.size()) keep_cr_lf(at - 1);
            return;
        }
        if (at + 1 < chunks_.size()) keep_cr_lf(at);
        if (at > 0 && keep_cr_lf(at - 1)) return;
        if (chunks_[at].bytes.size() <= 2 * chunk_bytes_) return;
        std::vector<Chunk> pieces;
        for (std::string& piece : cut(chunks_[at].bytes))
            pieces.push_back(counted(std::move(piece)));
        const auto place = chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at));
        chunks_.insert(place, std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
        resum_ = true;
    }
    // The LF of a CR LF cut after chunk `at` moved to it; whether the next
    // chunk, left empty, was erased so.
    bool keep_cr_lf(std::size_t at) {
        std::string& bytes = chunks_[at].bytes;
        std::string& next = chunks_[at + 1].bytes;
        if (bytes.back() != '\r' || next.front() != '\n') return false;
        bytes += '\n';
        next.erase(0, 1);
        recount(at);
        recount(at + 1);
        if (!next.empty()) return false;
        erase(at + 1, at + 2);
        return true;
    }

    // The chunk that holds the byte at `offset` and its place there, or
    // the last chunk's end.
    std::pair<std::size_t, std::size_t> locate(uint64_t offset) const {
        const auto [at, before] = sizes_.find(offset);
        if (at == chunks_.size()) return {at - 1, chunks_.back().bytes.size()};
        return {at, static_cast<std::size_t>(offset - before)};
    }
    // Where a line starts: its offset, and its chunk and place there.
    struct Place {
        uint64_t offset;
        std::size_t chunk;
        std::size_t in;
    };
    Place line_start(uint64_t line) const {
        if (line == 0) return {0, 0, 0};
        const auto [chunk, before] = line_ends_.find(line - 1);
        const std::string_view bytes = chunks_[chunk].bytes;
        uint64_t wanted = line - before;
        std::size_t in = 0;
        for (; wanted > 0; ++in)
            wanted -= bytes[in] == '\n' || fix::is_lone_cr(bytes, in);
        return {sizes_.before(chunk) + in, chunk, in};
    }
    // At most `count` bytes of the line's text from `start`, which the
    // first CR or LF ends (that of CR LF too): in place where one chunk
    // holds them, else copied.
    std::string_view line_text(const Place& start, uint64_t count) {
        std::size_t chunk = start.chunk;
        std::size_t in = start.in;
        read_.clear();
        while (true) {
            const std::string_view bytes = std::string_view(chunks_[chunk].bytes).substr(in);
            const std::size_t wanted = count - read_.size();
            std::size_t end = 0;
            while (end < bytes.size() && end < wanted && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            const bool ended = end < bytes.size() || ++chunk == chunks_.size();
            if (ended && read_.empty()) return bytes.substr(0, end);
            read_.append(bytes.substr(0, end));
            if (ended) return read_;
            in = 0;
        }
    }

    uint64_t offset(const Position& position, Encoding encoding) {
        if (position.line >= line_count_) return size_;
        const Place start = line_start(position.line);
        // A character is at most 4 bytes a unit: the bytes before the
        // position are read, not the line's rest.
        const uint64_t character = position.character;
        const uint64_t count = character < size_ / 4 ? 4 * character + 4 : size_;
        return start.offset + bytes_before(line_text(start, count), character, encoding);
    }

    Text& text_;
    const std::size_t chunk_bytes_;
    std::vector<Chunk> chunks_;
    Sums sizes_;
    Sums line_ends_;
    uint64_t size_ = 0;
    uint64_t line_count_ = 1;
    // Whether chunks were erased or added since the Sums were made.
    bool resum_ = false;
    std::string read_;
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
