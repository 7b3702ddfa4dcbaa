// A copy of a map with its mechanical mistakes mended: those an editor
// makes unasked (UTF-16, a UTF-8 mark, lone CRs for line ends, white space
// after a row, no line end after the last line, a blank line before a
// block) and text typed after the dimension numbers. No character that the
// checksum counts is changed, added or removed. A mend is certain where no
// other mend of the kinds known here, nor a character typed too many (an
// insert slip), lets the map pass with another checksum; otherwise it is a
// guess, made only where asked for, with the other reading named. Whatever
// else is wrong is left for the maker.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace explain::fix {

// A replacement of bytes of the map as the file holds them (of its text
// where it is UTF-16: see Mend::kEncoding): `length` bytes from `offset`
// become `text`. The edits of all the changes made never overlap, and
// together make the copy.
struct Edit {
    uint64_t offset;
    uint64_t length;
    std::string text;
    friend bool operator==(const Edit&, const Edit&) = default;
};

// What a change mends, for the faces that name it in their own words.
enum class Mend : unsigned char {
    // UTF-16 read as text. No edits: the others are edits of that text
    // (Mended::text), as an editor shows the file. The language server,
    // whose buffer the editor has read so already, offers no repair where
    // the buffer itself still reads as UTF-16 (ASCII between NULs).
    kEncoding,
    kUtf8Mark,
    kCrOnlyLines,
    kCrsInLines,
    kTextKept,
    kTextMoved,
    // W and H swapped on their line, or on the two lines that hold them.
    kSwappedNumbers,
    kBlankLine,
    kSpaceAfterRow,
    kLastLineEnd,
};

struct Change {
    Change(uint64_t at, Mend mends, std::string said)
        : line(at), kind(mends), what(std::move(said)) {}
    uint64_t line;  // from 1, as an editor counts the lines of the map
    Mend kind;
    std::string what;
    // A guess: the reading that the map may as well have been meant with.
    bool certain = true;
    std::string other;
    // The least bytes replaced, in the order of their offsets. Those of
    // the CR-only line ends wait for the lines that the walk removes: a
    // sink, which takes the change before, gets it without them.
    std::vector<Edit> edits;
};

// How a line ends, in one byte, so that the lines of a large map are held
// small: "\n", "\r\n", "\r" or nothing. Made from and read as those bytes,
// as the view of them that it stands in for was.
class LineEnd {
  public:
    constexpr LineEnd() = default;
    constexpr LineEnd(std::string_view end)
        : kind_(end == "\n"     ? 1
                : end == "\r\n" ? 2
                : end == "\r"   ? 3
                                : 0) {}
    constexpr LineEnd(const char* end) : LineEnd(std::string_view(end)) {}
    constexpr operator std::string_view() const { return kEnds[kind_]; }
    constexpr std::size_t size() const { return kEnds[kind_].size(); }
    constexpr bool empty() const { return kind_ == 0 || kind_ == kNone; }
    friend constexpr bool operator==(LineEnd, LineEnd) = default;

  private:
    friend class CopyLine;
    // No line at all, which only a CopyLine holds: read as no line end.
    static constexpr unsigned char kNone = 4;
    static constexpr std::string_view kEnds[] = {"", "\n", "\r\n", "\r", ""};
    unsigned char kind_ = 0;
};

// A line of the map: its text and its line end as the file holds it, in
// the bytes of the map or of its mends, so that a large map is not held
// line by line once more.
struct Line {
    std::string_view text;
    LineEnd end;
    friend bool operator==(const Line& one, const Line& two) {
        return one.text == two.text && one.end == two.end;
    }
};

// A line of the copy, or none where a mend removed it: what the copy asks
// of std::optional<Line>, in a Line's own 24 bytes (its line end says
// none), where the optional takes 32: 8 bytes a line fewer on a large map.
class CopyLine {
  public:
    CopyLine(const Line& line) : line_(line) {}
    CopyLine(std::nullopt_t) { line_.end.kind_ = LineEnd::kNone; }
    bool has_value() const { return line_.end.kind_ != LineEnd::kNone; }
    explicit operator bool() const { return has_value(); }
    void reset() { *this = CopyLine(std::nullopt); }
    Line& operator*() { return line_; }
    const Line& operator*() const { return line_; }
    Line* operator->() { return &line_; }
    const Line* operator->() const { return &line_; }

  private:
    Line line_;
};
static_assert(sizeof(CopyLine) == sizeof(Line));

// The lines of the data up to an end-of-file mark: at each LF, or at each
// CR where the file holds no LF at all (the line ends of an old Mac). Held
// as where each begins, eight bytes a line, each Line made when asked for.
class Lines {
  public:
    Lines() = default;
    Lines(std::string_view data, bool cr_only);
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    // Where the line begins in the data.
    uint64_t start(std::size_t at) const { return starts_[at]; }
    bool empty() const { return size() == 0; }
    Line operator[](std::size_t at) const;
    Line back() const { return (*this)[size() - 1]; }
    // The line end that they use most, for a line end that is added.
    std::string_view usual_end(bool cr_only) const;

    class Iterator {
      public:
        Iterator(const Lines& lines, std::size_t at) : lines_(&lines), at_(at) {}
        Line operator*() const { return (*lines_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        friend bool operator==(const Iterator& one, const Iterator& two) {
            return one.at_ == two.at_;
        }

      private:
        const Lines* lines_;
        std::size_t at_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

  private:
    std::string_view data_;
    char stop_ = '\n';
    // Where each line begins, then the end of the data.
    std::vector<uint64_t> starts_;
};

// The changes in the order of their lines: held, or, where a sink is given
// (a large map may have a change on every row), each passed on as it
// comes, in that order all the same.
class Changes {
  public:
    using Sink = std::function<void(const Change&)>;
    void pass_to(Sink sink) { sink_ = std::move(sink); }

    void push_back(Change change);
    // From here on each change comes in the order of the lines, after
    // those before it; those before wait for their place.
    void in_line_order();
    // All are in order: the held sorted, those waiting passed on.
    void finish();
    // The held change of this kind, where one is: to be given its edits.
    Change* held(Mend kind);

    // How many came, passed on or not, and how many of them are guesses.
    std::size_t size() const { return count_; }
    std::size_t guesses() const { return guesses_; }
    bool empty() const { return count_ == 0; }
    // Those held: all, where no sink takes them.
    std::vector<Change>::const_iterator begin() const { return held_.begin(); }
    std::vector<Change>::const_iterator end() const { return held_.end(); }
    operator const std::vector<Change>&() const { return held_; }

  private:
    Sink sink_;
    std::vector<Change> held_;
    std::vector<Change> waiting_;
    bool in_order_ = false;
    std::size_t count_ = 0;
    std::size_t guesses_ = 0;
};

// Views into the map mended and into itself: neither copied nor moved.
struct Mended {
    Mended() = default;
    Mended(const Mended&) = delete;
    Mended& operator=(const Mended&) = delete;

    // In the order of their lines; none where there is nothing to mend.
    Changes changes;
    // The guesses that were not made, as they were not asked for: the map
    // keeps those mistakes.
    std::vector<Change> withheld;
    // Where the text after the numbers goes is a guess: the map passes
    // after any mend only in the reading that guess takes.
    bool reading_guessed = false;
    // What the copy is made of, a line for a line: the map's lines (read
    // as text where it is UTF-16) and each as the copy holds it, or nothing
    // where it was removed; then the bytes from an end-of-file mark on, as
    // they are.
    Lines before;
    std::vector<CopyLine> after;
    std::string_view tail;
    // Read as UTF-16 text: the lines are of `text`.
    bool from_utf16 = false;
    // The map as text where it is UTF-16, and the lines that mends wrote.
    std::string text;
    std::deque<std::string> written;
};

// `map` must outlive the result. `passes`: the tool passes the map as it
// stands, which keeps its checksum: of such a map only a UTF-8 mark before
// a header line that is read whole is mended. `guesses`: a guess is made,
// not only told.
void mend(std::string_view map, bool passes, bool guesses, Mended& mended);

// Whether every change made is certain.
bool all_certain(const Mended& mended);

// Writes the copy: false where a write failed.
bool write_copy(std::FILE* out, const Mended& mended);
// Gives the copy's bytes to `put` a piece at a time, in order, none held.
void put_copy(const Mended& mended, const std::function<void(std::string_view)>& put);
// The copy's bytes, held whole.
std::string copy_of(const Mended& mended);
// `bytes` with the edits made (which do not overlap), in the order of
// their offsets; for the faces that apply them, and the tests.
std::string applied(std::string_view bytes, const std::vector<Edit>& edits);
// The map's bytes that the edits of the held changes are of: its text
// where it is UTF-16.
std::string_view edited_bytes(std::string_view map, const Mended& mended);

// The changes as a unified diff of `before` and `after`, each line shown
// with its line end as escapes ("wfo \n"), as the report shows a line.
std::string unified_diff(const Mended& mended, const std::string& from, const std::string& to);
// The same given to `put` a hunk at a time, none held.
void unified_diff(const Mended& mended, const std::string& from, const std::string& to,
                  const std::function<void(std::string_view)>& put);

}  // namespace explain::fix
