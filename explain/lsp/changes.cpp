// A message's changes: made by the gap (gap.cpp), or once the gap has
// crossed the text many times in chunks (chunks.cpp); one change alone in
// place.
#include <algorithm>

#include "explain/lsp/document.h"
#include "explain/lsp/line_ends.h"

namespace explain::lsp {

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
    const std::size_t stopped =
        apply_by_gap(changes, first, room, batching.gap_travels * bytes_.size(), encoding);
    if (stopped < changes.size()) apply_in_chunks(changes, stopped, batching.chunk_bytes, encoding);
}

namespace {

// The values of `sorted` from `low` up to `high` replaced with `found`,
// the values past them moved by `moved` (which may wrap).
void splice(std::vector<uint64_t>& sorted, uint64_t low, uint64_t high,
            const std::vector<uint64_t>& found, uint64_t moved) {
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), low);
    const auto after = std::lower_bound(first, sorted.end(), high);
    for (auto value = after; value != sorted.end(); ++value)
        *value += moved;
    const auto at = sorted.erase(first, after);
    sorted.insert(at, found.begin(), found.end());
}

}  // namespace

// The change replaces its bytes in place and finds again only the line
// starts (and lone CRs) that its bytes and the byte before them end: those
// after it move by its length. A gap moved out to a 21 MB map's middle and
// back, with half its line starts, cost 1.5 ms of a 9 ms check after typing.
void Text::change_one(const Range& range, std::string_view with, Encoding encoding) {
    const uint64_t start = offset(range.start, encoding);
    const uint64_t end = std::max(start, offset(range.end, encoding));
    bytes_.replace(start, end - start, with);
    // The byte before the change ends a line or not by the byte after it.
    const uint64_t from = start == 0 ? 0 : start - 1;
    std::vector<uint64_t> starts;
    std::vector<uint64_t> lone;
    const uint64_t changed_end = start + with.size();
    find_line_ends(bytes_, from, changed_end, starts, lone);
    const uint64_t moved = with.size() - (end - start);
    // A line starts after the byte that ends it.
    splice(line_starts_, from + 1, end + 1, starts, moved);
    splice(lone_crs_, from, end, lone, moved);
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
