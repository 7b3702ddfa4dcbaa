#include "explain/fix/mend.h"

#include "explain/fix/line_ends.h"
#include "explain/fix/utf16.h"
#include "explain/fix/walk.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"

namespace explain::fix {

using namespace walking;

namespace {

// The line end that the map uses most, for a line end that is added.
std::string_view usual_end(const Lines& lines, bool cr_only) {
    if (cr_only) return "\r\n";
    std::size_t crlf = 0;
    std::size_t lf = 0;
    for (const Line line : lines) {
        crlf += line.end == "\r\n";
        lf += line.end == "\n";
    }
    return crlf > lf ? "\r\n" : "\n";
}

}  // namespace

void mend(std::string_view map, bool passes, Mended& mended) {
    bool undecodable = false;
    // A map that passes is read as the tool reads it, whatever it looks
    // like: only a harmless mark is taken from it.
    if (!passes) mended.encoding = decoded(map, mended.text, undecodable);
    if (mended.encoding) mended.changes.push_back(*mended.encoding);
    const std::string_view whole = mended.encoding ? std::string_view(mended.text) : map;
    const std::size_t mark = std::min(whole.find(kEndOfFileMark), whole.size());
    std::string_view data = whole.substr(0, mark);
    mended.tail = whole.substr(mark);
    // The mark of UTF-8, where a Windows editor puts it: three bytes of
    // the header line.
    const std::string_view utf8_mark = "\xef\xbb\xbf";
    const bool has_mark = data.substr(0, utf8_mark.size()) == utf8_mark;
    const bool cr_only =
        data.find('\n') == std::string_view::npos && data.find('\r') != std::string_view::npos;
    mended.before = Lines(data, cr_only);
    mended.after.reserve(mended.before.size());
    for (const Line line : mended.before)
        mended.after.emplace_back(line);
    // What lies in its NULs is left as it is, whole.
    if (undecodable) return mended.changes.finish();
    const Lines& lines = mended.before;
    // Where the mark is taken from a map that passes, its header line is
    // read whole before and after: it ends in an LF within what a line
    // read takes, the CRs that the read drops not counted.
    const auto header_read_whole = [data] {
        const std::size_t end = data.find('\n');
        if (end == std::string_view::npos) return false;
        const auto crs =
            static_cast<std::size_t>(std::count(data.begin(), data.begin() + end, '\r'));
        return end - crs <= kLongestLine;
    };
    if (has_mark && (!passes || header_read_whole())) {
        mended.after[0]->text.remove_prefix(utf8_mark.size());
        mended.changes.push_back({1,
                                  "the UTF-8 mark (EF BB BF) at the start of the file "
                                  "removed: the tool takes its bytes for part of the header "
                                  "line"});
    }
    if (passes) return mended.changes.finish();
    if (cr_only) {
        uint64_t ends = 0;
        for (std::optional<Line>& line : mended.after)
            if (line->end == "\r") {
                line->end = "\r\n";
                ++ends;
            }
        mended.changes.push_back(
            {1, say("every line ends in a lone CR, which the tool does not take for a line end: "
                    "{} written as CR LF",
                    count_of(ends, "line end", "line ends"))});
    }
    // CR CR LF, and a CR inside a line: the tool reads the one CR before
    // the LF as a character, drops the other, and editors count either as
    // a line end or not. Removed, as every face mends them.
    if (!cr_only) {
        uint64_t first = 0;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            // As mended so far: the UTF-8 mark may be gone from the first.
            const std::string_view text = mended.after[at]->text;
            if (text.find('\r') == std::string_view::npos) continue;
            mended.after[at]->text = mended.written.emplace_back(without_crs(text));
            if (first == 0) first = at + 1;
        }
        if (first != 0)
            mended.changes.push_back(
                {first, say("a line ends in CR CR LF, or a CR stands inside a line, which "
                            "editors count as a line end and the tool does not: {} removed, "
                            "which the tool drops unread or reads as a character",
                            "the CRs inside lines")});
    }
    // Text after the numbers is harmless where the map was made so, the
    // skipped line being that text: it is moved only where the map reads
    // better with the line after it as the skipped line.
    struct Trial {
        bool text_after;
        bool blank_after;
        std::pair<bool, uint64_t> fit;
    };
    // Each trial mends a copy of the lines, so only where the text is
    // there to move: most maps are walked once.
    const auto trial = [&mended](bool move_text) {
        std::vector<std::optional<Line>> after = mended.after;
        Changes changes;
        changes.pass_to([](const Change&) {});
        std::deque<std::string> written;
        Walk walk(mended.before, after, changes, written, move_text);
        walk.run();
        return Trial{walk.text_after(), walk.blank_after_numbers(), walk.fit()};
    };
    bool move_text = false;
    if (Walk(mended, true).text_after_numbers()) {
        const Trial moved = trial(true);
        const auto kept = trial(false).fit;
        // Where both read as well, a blank line after the numbers is the
        // skipped line that the text was meant for.
        move_text = moved.fit > kept || (moved.fit == kept && moved.blank_after);
    }
    mended.changes.in_line_order();
    Walk walk(mended, move_text);
    walk.run();
    if (!lines.empty()) {
        Line& last = *mended.after.back();
        if ((last.end.empty() || last.end == "\r") && walk.last_needs_end()) {
            const bool lone_cr = !last.end.empty();
            last.end = lone_cr ? "\r\n" : usual_end(lines, cr_only);
            mended.changes.push_back(
                {lines.size(), lone_cr ? "the last line ends in a CR without its LF: LF added, "
                                         "since every row needs a line end"
                                       : say("the last line has no line end: {} added, since "
                                             "every row needs one",
                                             last.end == "\r\n" ? "CR LF" : "LF")});
        }
    }
    mended.changes.finish();
}

void put_copy(const Mended& mended, const std::function<void(std::string_view)>& put) {
    for (const std::optional<Line>& line : mended.after)
        if (line) {
            put(line->text);
            put(line->end);
        }
    put(mended.tail);
}

bool write_copy(std::FILE* out, const Mended& mended) {
    bool written = true;
    // An empty view may hold no pointer, which fwrite may not be given.
    put_copy(mended, [out, &written](std::string_view bytes) {
        written =
            (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) &&
            written;
    });
    return written;
}

std::string copy_of(const Mended& mended) {
    std::string copy;
    put_copy(mended, [&copy](std::string_view bytes) { copy.append(bytes); });
    return copy;
}

}  // namespace explain::fix
