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

void mend(std::string_view map, bool passes, bool guesses, Mended& mended) {
    bool undecodable = false;
    // A map that passes is read as the tool reads it, whatever it looks
    // like: only a harmless mark is taken from it.
    if (!passes) {
        std::optional<Change> encoding = decoded(map, mended.text, undecodable);
        mended.from_utf16 = encoding.has_value();
        if (encoding) mended.changes.push_back(std::move(*encoding));
    }
    const std::string_view whole = mended.from_utf16 ? std::string_view(mended.text) : map;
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
        Change change = {1, Mend::kUtf8Mark,
                         "the UTF-8 mark (EF BB BF) at the start of the file removed: the tool "
                         "takes its bytes for part of the header line"};
        change.edits.push_back({0, utf8_mark.size(), ""});
        mended.changes.push_back(std::move(change));
    }
    if (passes) return mended.changes.finish();
    if (cr_only) {
        uint64_t ends = 0;
        for (CopyLine& line : mended.after)
            if (line->end == "\r") {
                line->end = "\r\n";
                ++ends;
            }
        mended.changes.push_back(
            {1, Mend::kCrOnlyLines,
             say("every line ends in a lone CR, which the tool does not take for a line end: "
                 "{} written as CR LF",
                 count_of(ends, "line end", "line ends"))});
    }
    // CR CR LF, and a CR inside a line: the tool reads the one CR before
    // the LF as a character, drops the other, and editors count either as
    // a line end or not. Removed, as every face mends them.
    if (!cr_only) {
        uint64_t first = 0;
        std::vector<Edit> edits;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            // As mended so far: the UTF-8 mark may be gone from the first.
            const std::string_view text = mended.after[at]->text;
            if (text.find('\r') == std::string_view::npos) continue;
            const std::string_view was = lines[at].text;
            // Each run of CRs is an edit of its own, as later mends of the
            // line replace only the bytes between them.
            for (std::size_t cr = was.find('\r'); cr != std::string_view::npos;) {
                const std::size_t run = std::min(was.find_first_not_of('\r', cr), was.size());
                edits.push_back({lines.start(at) + cr, run - cr, ""});
                cr = was.find('\r', run);
            }
            mended.after[at]->text = mended.written.emplace_back(without_crs(text));
            if (first == 0) first = at + 1;
        }
        if (first != 0) {
            Change change = {first, Mend::kCrsInLines,
                             say("a line ends in CR CR LF, or a CR stands inside a line, which "
                                 "editors count as a line end and the tool does not: {} removed, "
                                 "which the tool drops unread or reads as a character",
                                 "the CRs inside lines")};
            change.edits = std::move(edits);
            mended.changes.push_back(std::move(change));
        }
    }
    // Text after the numbers is harmless where the map was made so, the
    // skipped line being that text: it is moved only where the map reads
    // better with the line after it (or, past blank lines, the line the
    // scan would read) as the skipped line. Each reading is tried on a copy,
    // every guess made, so that what each gives can be weighed.
    struct Trial {
        bool text_after;
        bool blank_after;
        std::pair<bool, uint64_t> fit;
        bool passes;
        bool passes_but_for_slips_or_emptied_rows;
        bool passes_but_for_emptied_rows;
        uint32_t checksum;
        // W = H: a swap changes nothing.
        bool square;
        // The lines that the walk removes.
        std::vector<std::size_t> removed;
    };
    // Each trial mends a copy of the lines, its changes let go of.
    const auto trial = [&mended](WalkOptions options) {
        std::vector<CopyLine> after = mended.after;
        Changes changes;
        changes.pass_to([](const Change&) {});
        std::vector<Change> withheld;
        std::deque<std::string> written;
        Walk walk(mended.before, after, changes, withheld, written, std::move(options));
        walk.run();
        Trial trial = {walk.text_after(),
                       walk.blank_after_numbers(),
                       walk.fit(),
                       walk.passes(),
                       walk.passes_but_for_slips_or_emptied_rows(),
                       walk.passes_but_for_emptied_rows(),
                       walk.checksum(),
                       walk.square(),
                       {}};
        for (std::size_t at = 0; at < after.size(); ++at)
            if (!after[at]) trial.removed.push_back(at);
        return trial;
    };
    const auto moving = [](TextMove move) {
        WalkOptions options;
        options.move = move;
        return options;
    };
    // The trials hold a copy of the lines each, so only where there is
    // text to move or a blank line to weigh: most maps are walked once.
    Walk numbers(mended, moving(TextMove::kKept));
    const bool text_after = numbers.text_after_numbers();
    // A swap is tried, a copy of the lines each time, only where a line
    // near the numbers holds H characters, as the first row of a swapped
    // map does, and H is a W that a line read takes whole.
    const auto holds_height = [&numbers, &lines](std::size_t at) {
        if (at >= lines.size()) return false;
        std::string_view text = lines[at].text;
        text = text.substr(0, text.find_last_not_of(" \t\v\f\r") + 1);
        return text.size() == static_cast<std::size_t>(numbers.height());
    };
    const std::size_t after_numbers = numbers.height_line() + 1;
    const bool swap_may_read = numbers.width() > 0 && numbers.height() > 0 &&
                               numbers.width() != numbers.height() &&
                               static_cast<std::size_t>(numbers.height()) <= kLongestLine &&
                               (holds_height(after_numbers) || holds_height(after_numbers + 1) ||
                                holds_height(after_numbers + 2));
    bool empty_line = false;
    for (std::size_t at = 1; at < lines.size() && !empty_line; ++at)
        empty_line = lines[at].text.empty();
    const bool weighed = text_after || empty_line;
    const Trial next = weighed ? trial(moving(TextMove::kNextLine)) : Trial{};
    // Without text after the numbers, every reading is this one.
    const Trial kept = next.text_after ? trial(moving(TextMove::kKept)) : next;
    const Trial past =
        next.text_after && next.blank_after ? trial(moving(TextMove::kPastBlankLines)) : next;
    // A blank line before a block is a line too many where the map, read
    // with it taken as a row, runs out of lines before its last layer ends
    // or has other rows of the wrong length, wherever the text after the
    // numbers goes; where it reads to its end with only such lines wrong,
    // it may be a row emptied, and that reading rivals the others. Each is
    // tried alone, as an emptied row and a blank line too many elsewhere
    // make up for each other, then all together.
    std::vector<std::size_t> guessed;
    const auto emptied_rows_read = [&](TextMove move, const Trial& reading) {
        if (reading.removed.empty()) return false;
        bool read = false;
        for (std::size_t tried = 0; tried < reading.removed.size(); ++tried) {
            // A map of many blocks has a few such lines; past 64, each is
            // taken for a guess unweighed.
            WalkOptions one_kept = moving(move);
            one_kept.blank_lines_kept = {reading.removed[tried]};
            const bool emptied = tried >= 64 || trial(one_kept).passes_but_for_emptied_rows;
            if (emptied) guessed.push_back(reading.removed[tried]);
            read = read || emptied;
        }
        WalkOptions rows_kept = moving(move);
        rows_kept.remove_blank_lines = false;
        if (trial(rows_kept).passes_but_for_emptied_rows) {
            guessed.insert(guessed.end(), reading.removed.begin(), reading.removed.end());
            read = true;
        }
        return read;
    };
    const bool kept_rows = emptied_rows_read(TextMove::kKept, kept);
    const bool next_rows = next.text_after && emptied_rows_read(TextMove::kNextLine, next);
    const bool past_rows =
        next.text_after && next.blank_after && emptied_rows_read(TextMove::kPastBlankLines, past);
    std::sort(guessed.begin(), guessed.end());
    // W and H swapped: where no reading of the map as written passes and
    // one with W and H swapped does, they are swapped, the text after them
    // going where it reads so. Certain where no other reading passes with
    // another checksum, nor reads to its end with only rows a character
    // too long or emptied; where a blank line removed in the swapped
    // reading may be a row emptied, the swap is a guess too.
    const auto swap_where_it_reads = [](WalkOptions& options,
                                        const std::vector<const Trial*>& as_written,
                                        bool text_after, bool blank_after, bool written_rows,
                                        const auto& try_on) {
        std::vector<Trial> written_readings;
        if (as_written.empty()) written_readings.push_back(try_on(options));
        std::vector<const Trial*> unswapped = as_written;
        for (const Trial& reading : written_readings)
            unswapped.push_back(&reading);
        for (const Trial* reading : unswapped)
            if (reading->passes) return;
        std::vector<std::pair<TextMove, Trial>> swapped;
        for (const TextMove move :
             {TextMove::kKept, TextMove::kNextLine, TextMove::kPastBlankLines}) {
            if (move != TextMove::kKept && !text_after) break;
            if (move == TextMove::kPastBlankLines && !blank_after) break;
            WalkOptions swapping;
            swapping.move = move;
            swapping.swapped = true;
            swapped.emplace_back(move, try_on(swapping));
        }
        const auto taken =
            std::find_if(swapped.begin(), swapped.end(),
                         [](const std::pair<TextMove, Trial>& one) { return one.second.passes; });
        // The swap reads as the map does where W = H: nothing to mend.
        if (taken == swapped.end() || taken->second.square) return;
        std::string other;
        for (const Trial* reading : unswapped)
            if (reading->passes_but_for_slips_or_emptied_rows || written_rows)
                other =
                    "or W and H stand as meant, and rows hold a character too many or were "
                    "emptied";
        // Where a blank line removed in a swapped reading may be a row
        // emptied: each kept alone, then all, read as rows.
        const auto emptied_rows_read = [&try_on](TextMove move, const Trial& reading) {
            const auto reads = [&try_on, move](std::vector<std::size_t> kept_lines, bool remove) {
                WalkOptions swapping;
                swapping.move = move;
                swapping.swapped = true;
                swapping.blank_lines_kept = std::move(kept_lines);
                swapping.remove_blank_lines = remove;
                return try_on(swapping).passes_but_for_emptied_rows;
            };
            const std::vector<std::size_t>& removed = reading.removed;
            bool emptied = !removed.empty() && reads({}, false);
            for (std::size_t tried = 0; tried < removed.size() && !emptied; ++tried)
                emptied = tried >= 64 || reads({removed[tried]}, true);
            return emptied;
        };
        for (const auto& [move, reading] : swapped)
            if (&reading != &taken->second &&
                ((!(reading.passes && reading.checksum == taken->second.checksum) &&
                  (reading.passes || reading.passes_but_for_slips_or_emptied_rows)) ||
                 emptied_rows_read(move, reading)))
                other =
                    "or W and H swapped and the text after them read in another place, "
                    "which reads to its end too";
        if (other.empty() && emptied_rows_read(taken->first, taken->second))
            other =
                "or W and H swapped and a blank line removed is a row whose characters "
                "were deleted";
        options.move = taken->first;
        options.swapped = true;
        options.swap_other = std::move(other);
        options.keep_other.clear();
        options.move_other.clear();
        options.blank_lines_guessed.clear();
    };
    WalkOptions options;
    options.guesses = guesses;
    if (next.text_after) {
        // Where both read as well, a blank line after the numbers is the
        // skipped line that the text was meant for.
        bool move = next.fit > kept.fit || (next.fit == kept.fit && next.blank_after);
        TextMove chosen = move ? TextMove::kNextLine : TextMove::kKept;
        const Trial* taken = move ? &next : &kept;
        // A reading that passes is taken before one that does not; the
        // tool's own, keeping the text, before any move.
        if (kept.passes && !(taken->passes && taken->checksum == kept.checksum)) {
            chosen = TextMove::kKept;
            taken = &kept;
        } else if (!taken->passes && next.passes) {
            chosen = TextMove::kNextLine;
            taken = &next;
        } else if (!taken->passes && past.passes) {
            chosen = TextMove::kPastBlankLines;
            taken = &past;
        }
        // Another reading that passes with another checksum, or that reads
        // to the end with only rows a character too long or emptied (whose
        // checksum no mend can know), makes the reading taken a guess.
        const auto rivals = [taken](const Trial& other, bool other_rows) {
            return &other != taken &&
                   ((!(other.passes && other.checksum == taken->checksum) &&
                     (other.passes || other.passes_but_for_slips_or_emptied_rows)) ||
                    other_rows);
        };
        if (taken->passes && chosen != TextMove::kKept) {
            const bool next_line = chosen == TextMove::kNextLine;
            if (next_line ? rivals(past, past_rows) : rivals(next, next_rows))
                options.move_other =
                    say("or the text belongs on the line {}, and the blocks begin a line {}",
                        next_line ? "after the blank lines" : "after the numbers",
                        next_line ? "later" : "earlier");
            else if (rivals(kept, kept_rows))
                options.move_other =
                    "or the text after the numbers is the skipped line, as the tool reads it, "
                    "and a row holds a character too many or was emptied";
        }
        // Kept where a move reads as well: the text may as well have been
        // typed after the numbers.
        if (taken->passes && chosen == TextMove::kKept &&
            (rivals(next, next_rows) || rivals(past, past_rows)))
            options.keep_other =
                "or the text was typed after the numbers, meant for the skipped line after "
                "them, and the blocks begin a line later";
        options.move = chosen;
    }
    options.blank_lines_guessed = std::move(guessed);
    if (swap_may_read)
        swap_where_it_reads(
            options,
            weighed ? std::vector<const Trial*>{&kept, &next, &past} : std::vector<const Trial*>{},
            next.text_after, next.blank_after, kept_rows || next_rows || past_rows, trial);
    mended.changes.in_line_order();
    Walk walk(mended, options);
    walk.run();
    // A last line removed (a blank one before a block) needs no end.
    if (!lines.empty() && mended.after.back()) {
        Line& last = *mended.after.back();
        if ((last.end.empty() || last.end == "\r") && walk.last_needs_end()) {
            const bool lone_cr = !last.end.empty();
            last.end = lone_cr ? "\r\n" : lines.usual_end(cr_only);
            const Line was = lines.back();
            const uint64_t start = lines.start(lines.size() - 1);
            Change change = {lines.size(), Mend::kLastLineEnd,
                             lone_cr ? "the last line ends in a CR without its LF: LF added, "
                                       "since every row needs a line end"
                                     : say("the last line has no line end: {} added, since "
                                           "every row needs one",
                                           last.end == "\r\n" ? "CR LF" : "LF")};
            // Where its text stays, the line and its end, to the end of the
            // map: an editor that adds that end itself when it saves then
            // adds no line.
            if (last.text == was.text)
                change.edits.push_back({start, was.text.size() + was.end.size(),
                                        std::string(last.text) + std::string(last.end)});
            else
                change.edits.push_back({start + was.text.size() + was.end.size(), 0,
                                        lone_cr ? "\n" : std::string(last.end)});
            mended.changes.push_back(std::move(change));
        }
    }
    // The CR-only line ends of the lines kept: a CR LF for each CR.
    if (Change* line_ends = cr_only ? mended.changes.held(Mend::kCrOnlyLines) : nullptr)
        for (std::size_t at = 0; at < lines.size(); ++at)
            if (mended.after[at] && lines[at].end == "\r" && mended.after[at]->end == "\r\n")
                line_ends->edits.push_back({lines.start(at) + lines[at].text.size() + 1, 0, "\n"});
    // Where the place of the text after the numbers is a guess, the map
    // passes after any mend only in the reading that guess takes: the
    // faces that apply one mend at a time offer none as certain.
    mended.reading_guessed = !options.keep_other.empty() || !options.move_other.empty();
    std::stable_sort(mended.withheld.begin(), mended.withheld.end(),
                     [](const Change& one, const Change& two) { return one.line < two.line; });
    mended.changes.finish();
}

}  // namespace explain::fix
