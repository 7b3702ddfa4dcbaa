// The documents the client holds open: each as the bytes the editor would
// save (UTF-8), its version, and where its lines begin, with positions
// counted in the encoding agreed at initialize.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace explain::lsp {

// How a position's character counts: UTF-8 bytes, UTF-16 code units (what
// every client takes), or code points.
enum class Encoding { kUtf8, kUtf16, kUtf32 };

const char* encoding_name(Encoding encoding);

struct Position {
    uint64_t line = 0;
    uint64_t character = 0;
};

struct Range {
    Position start;
    Position end;
};

// One of a message's changes: the bytes of `range` (or all of them)
// replaced with `text`, in the text as the changes before it left it.
struct Change {
    std::optional<Range> range;
    std::string_view text;
};

// How Text::apply makes a batch; the tests make both small, to reach every
// case of the chunks with small texts.
struct Batching {
    // The gap's travel, in lengths of the text, after which the rest of the
    // batch is made in chunks: about what making and joining the chunks
    // costs (the gap crossing a 2.5 MB map 42 times, a 51 MB one 27), so
    // that a batch costs at most about twice what the better way would.
    // An ordered batch crosses the text once or twice.
    uint64_t gap_travels = 30;
    // A chunk's length as cut; it is cut again past twice that. 10,000
    // edits of a 2.5 MB map in chunks of 128 bytes took 5.4 ms, of 256 5.5,
    // of 512 6.2, of 2 KiB 13.0 (each change scans a chunk or two).
    std::size_t chunk_bytes = 256;
};

class Text {
  public:
    Text() = default;
    explicit Text(std::string bytes) : bytes_(std::move(bytes)) { index(); }

    const std::string& bytes() const { return bytes_; }
    // Lines as the protocol counts them: ended by LF, CR LF or a CR alone.
    uint64_t line_count() const { return line_starts_.size(); }
    const std::vector<uint64_t>& line_starts() const { return line_starts_; }
    uint64_t line_start(uint64_t line) const;
    // Where the line's text ends, before its line end.
    uint64_t line_end(uint64_t line) const;
    std::string_view line_text(uint64_t line) const;
    // The CRs that no LF follows (a CR alone, the first of CR CR LF, a CR
    // before an end-of-file mark), in order. Clients count lines
    // differently from the first on: some take such a CR for a line end,
    // as the protocol does, others for a character of the line.
    const std::vector<uint64_t>& lone_crs() const { return lone_crs_; }
    std::optional<uint64_t> uncertain_line_end() const {
        if (lone_crs_.empty()) return std::nullopt;
        return lone_crs_.front();
    }

    // Lines as the tool counts them, ended by LF only (a CR alone is a
    // character of its line), from 0: the line index above without the
    // lines that a lone CR starts, so that where a line begins is decided
    // once. Where no CR stands alone they are the same lines.
    uint64_t lf_line_count() const { return line_starts_.size() - lone_crs_.size(); }
    // Where the line starts; a line past the last at the end of the text.
    uint64_t lf_line_start(uint64_t line) const;
    // The line that holds the byte at `offset`.
    uint64_t lf_line_of(uint64_t offset) const;

    // A byte offset as a position, and back; a position past its line's
    // end stands at that end, a line past the last at the end of the text.
    Position position(uint64_t offset, Encoding encoding) const;
    uint64_t offset(const Position& position, Encoding encoding) const;

    // Makes the changes in turn, in one pass: the bytes and the line index
    // split at a gap that each change moves to its place, so that a batch
    // costs the distance the gap travels (once over the text for changes
    // in the order of their places, either way, as editors send them)
    // and the lines its positions count in, not a copy and a rescan of the
    // whole text a change (10,000 edits of a 2.5 MB map took 9.1 s so).
    // Once the gap has crossed the text many times, as changes at random
    // places make it, the rest of the batch is made in chunks (Batching).
    void apply(const std::vector<Change>& changes, Encoding encoding,
               const Batching& batching = {});
    // The plain twin of one change, which the tests compare apply with:
    // the bytes replaced and every line start found again.
    void replace(const std::optional<Range>& range, std::string_view with, Encoding encoding);

    // What `use` gives of the bytes with `end` after them, lent for the
    // call without a copy of the bytes (with the last line end that Neovim
    // adds, a 1M-line map's save took 59 ms with two copies, 34 without).
    template <class Use>
    auto with_end(std::string_view end, Use use) {
        if (end.empty()) return use(std::string_view(bytes_));
        struct Restore {
            std::string& bytes;
            std::size_t size;
            ~Restore() { bytes.resize(size); }
        } restore = {bytes_, bytes_.size()};
        bytes_.append(end);
        return use(std::string_view(bytes_));
    }

  private:
    class Gap;
    class Chunks;
    void index();
    void change_one(const Range& range, std::string_view with, Encoding encoding);
    // The changes from `first` by the gap (room: their new texts' length),
    // until it has travelled `enough` bytes; where they stopped.
    std::size_t apply_by_gap(const std::vector<Change>& changes, std::size_t first,
                             std::size_t room, uint64_t enough, Encoding encoding);
    // The changes from `first` on in chunks.
    void apply_in_chunks(const std::vector<Change>& changes, std::size_t first,
                         std::size_t chunk_bytes, Encoding encoding);

    std::string bytes_;
    std::vector<uint64_t> line_starts_ = {0};
    std::vector<uint64_t> lone_crs_;
};

struct Document {
    std::string uri;
    std::string language;
    int64_t version = 0;
    // The text as of the last change made; see settle.
    Text text;
    // Counts every change, whatever versions the client gives.
    uint64_t changes = 0;

    // A message's changes, kept until the text is next needed: the changes
    // of many messages (typing, or 1,000 messages of one edit each, which
    // took 20.8 s on a 51 MB map one at a time) made in one pass.
    void add(std::optional<Range> range, std::string text);
    // The changes kept made to `text`.
    void settle(Encoding encoding);

  private:
    struct Kept {
        std::optional<Range> range;
        std::string text;
    };
    std::vector<Kept> kept_;
};

// The units of `character` in `encoding`: 1 to 4 bytes of UTF-8 are 1 or 2
// UTF-16 units; a byte that starts no valid sequence is one unit, as an
// editor shows it as one replacement character.
uint64_t units_of(std::string_view text, Encoding encoding);
// The bytes of `line` (its text, no line end) before the position that
// stands `character` units into it; a position inside a character stands
// before it, one past the line's end at its end.
std::size_t bytes_before(std::string_view line, uint64_t character, Encoding encoding);

}  // namespace explain::lsp
