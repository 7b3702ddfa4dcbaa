#include "explain/lsp/edits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "explain/fix/line_ends.h"
#include "explain/fix/mend.h"
#include "explain/fix/walk.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain::lsp {

namespace {

bool has_warning(const Report& report, HintKind kind) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [kind](const Hint& hint) { return hint.kind == kind; });
}

// The repairs that --fix makes, from its own mending of the same bytes, so
// that each leaves its lines as the copy holds them: each of its changes
// as the edits of the lines it concerns, the least bytes replaced.
class Mends {
  public:
    Mends(const std::string& bytes, const fix::Mended& mended)
        : bytes_(bytes),
          mended_(mended),
          lines_(mended.before.size()),
          text_taken_(lines_, false),
          end_taken_(lines_, false) {}

    void add(std::vector<Repair>& out) {
        const std::vector<fix::Change>& changes = mended_.changes;
        for (const fix::Change& change : changes) {
            const std::size_t at = change.line - 1;
            if (at >= lines_) continue;
            const uint64_t line = change.line;
            const std::size_t offered = out.size();
            if (change.kind == fix::Mend::kSwappedNumbers)
                add_swap(at, line, out);
            else
                add_one(at, line, out);
            // A guess: offered, not preferred, and said to be one.
            if (!change.certain)
                for (std::size_t made = offered; made < out.size(); ++made) {
                    out[made].certain = false;
                    out[made].title = "Guess: " + out[made].title + " (" + change.other + ")";
                }
        }
    }

  private:
    // The sign and digits of a number from `at` on, past white space, in
    // the line as the map holds it; none where none stands there.
    std::optional<std::pair<std::size_t, std::size_t>> number_in(std::size_t line,
                                                                 std::size_t at) const {
        const std::string_view text = mended_.before[line].text;
        int32_t value = 0;
        const std::optional<std::size_t> end = fix::walking::number_in(text, at, value);
        if (!end) return std::nullopt;
        while (at < *end && fix::walking::is_space(text[at]))
            ++at;
        return std::pair{at, *end};
    }

    // W and H swapped: each number's bytes replaced by the other's, and
    // the lines' other changes (text moved after them) measured against
    // the lines with the numbers swapped.
    void add_swap(std::size_t at, uint64_t line, std::vector<Repair>& out) {
        const auto width = number_in(at, 0);
        if (!width) return;
        std::size_t height_line = at;
        auto height = number_in(at, width->second);
        while (!height && ++height_line < lines_)
            height = number_in(height_line, 0);
        if (!height) return;
        const auto bytes_of = [this](std::size_t of, std::pair<std::size_t, std::size_t> place) {
            return std::string(
                mended_.before[of].text.substr(place.first, place.second - place.first));
        };
        const std::string width_text = bytes_of(at, *width);
        const std::string height_text = bytes_of(height_line, *height);
        Repair repair = {
            say("Swap W and H on the dimension line: {} for {}", height_text, width_text),
            true,
            {{start(at) + width->first, start(at) + width->second, height_text},
             {start(height_line) + height->first, start(height_line) + height->second, width_text}},
            line,
            height_line + 1};
        out.push_back(std::move(repair));
        std::string& was_width = swapped_[at];
        if (was_width.empty()) was_width = mended_.before[at].text;
        std::string& was_height = swapped_[height_line];
        if (was_height.empty()) was_height = mended_.before[height_line].text;
        was_height.replace(height->first, height->second - height->first, width_text);
        swapped_[at].replace(width->first, width->second - width->first, height_text);
    }

    // The line as the map holds it, with W and H swapped where a repair
    // swaps them.
    std::string_view was(std::size_t at) const {
        const auto found = swapped_.find(at);
        return found == swapped_.end() ? mended_.before[at].text : std::string_view(found->second);
    }

    // The repair of one change, where no earlier one took its lines.
    void add_one(std::size_t at, uint64_t line, std::vector<Repair>& out) {
        {
            if (!mended_.after[at]) {
                if (end_taken_[at]) return;
                end_taken_[at] = text_taken_[at] = true;
                out.push_back({say("Remove the blank line {}", line),
                               true,
                               {{start(at), start(at) + whole(mended_.before[at]), ""}},
                               line,
                               line});
            } else if (text_changed(at) && !text_taken_[at]) {
                text_taken_[at] = true;
                // Text taken from the dimension line goes to the next
                // line, or past blank lines to the first with text, which
                // no change of its own names.
                std::size_t to = at + 1;
                while (to < lines_ && mended_.after[to] && !text_changed(to) &&
                       mended_.before[to].text.find_first_not_of(" \t\v\f\r") ==
                           std::string_view::npos)
                    ++to;
                const bool moved =
                    to < lines_ && text_changed(to) && !text_taken_[to] && !names_line(to + 1);
                if (moved) {
                    text_taken_[to] = true;
                    std::string text(was(at).substr(after(at).text.size()));
                    text.erase(0, text.find_first_not_of(" \t\v\f\r"));
                    text.erase(text.find_last_not_of(" \t\v\f\r") + 1);
                    out.push_back({say("Move \"{}\" from the dimension line to the skipped line",
                                       shown(text)),
                                   true,
                                   {text_edit(at), text_edit(to)},
                                   line,
                                   to + 1});
                } else {
                    const bool mark = at == 0 && mended_.before[0].text.substr(0, 3) == kUtf8Mark &&
                                      after(0).text == mended_.before[0].text.substr(3);
                    out.push_back({mark ? "Remove the UTF-8 mark at the start of the file"
                                        : say("Remove the white space at the end of line {}", line),
                                   true,
                                   {text_edit(at)},
                                   line,
                                   line});
                }
            } else if (after(at).end != mended_.before[at].end && !end_taken_[at]) {
                // A missing line end. Where the text holds a CR
                // that no LF follows, the one repair of every line end
                // stands instead (see repairs).
                end_taken_[at] = true;
                Repair repair = {
                    "Add the missing line end at the end of the file", true, {}, line, line};
                const uint64_t from = start(at) + mended_.before[at].text.size();
                const uint64_t to = from + mended_.before[at].end.size();
                // The last line end of the text as the line and its end,
                // to past the last line: an editor that adds that end
                // itself when it saves then adds no line.
                if (to == bytes_.size())
                    repair.edits.push_back(
                        {start(at), to, std::string(after(at).text) + std::string(after(at).end)});
                else
                    repair.edits.push_back({from, to, std::string(after(at).end)});
                out.push_back(std::move(repair));
            }
        }
    }

    static constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

    // Whether a change names the line; they are in the order of their lines.
    bool names_line(uint64_t line) const {
        const auto found = std::lower_bound(
            mended_.changes.begin(), mended_.changes.end(), line,
            [](const fix::Change& change, uint64_t before) { return change.line < before; });
        return found != mended_.changes.end() && found->line == line;
    }
    const fix::Line& after(std::size_t at) const { return *mended_.after[at]; }
    static uint64_t whole(const fix::Line& line) { return line.text.size() + line.end.size(); }
    // The mended lines are views into the bytes.
    uint64_t start(std::size_t at) const {
        return static_cast<uint64_t>(mended_.before[at].text.data() - bytes_.data());
    }
    bool text_changed(std::size_t at) const {
        return mended_.after[at] && after(at).text != was(at);
    }
    // The line's text as the copy holds it: what lies between the bytes
    // that both share at its start and at its end.
    ByteEdit text_edit(std::size_t at) const {
        const std::string_view was = this->was(at);
        const std::string_view is = after(at).text;
        std::size_t same_start = 0;
        while (same_start < was.size() && same_start < is.size() &&
               was[same_start] == is[same_start])
            ++same_start;
        std::size_t same_end = 0;
        while (same_end < was.size() - same_start && same_end < is.size() - same_start &&
               was[was.size() - 1 - same_end] == is[is.size() - 1 - same_end])
            ++same_end;
        // Counted from the line's end, as the numbers swapped before the
        // change may hold another count of bytes than the map's.
        const uint64_t end = start(at) + mended_.before[at].text.size();
        return {end - (was.size() - same_start), end - same_end,
                std::string(is.substr(same_start, is.size() - same_start - same_end))};
    }

    const std::string& bytes_;
    const fix::Mended& mended_;
    std::size_t lines_;
    std::vector<bool> text_taken_;
    std::vector<bool> end_taken_;
    // The lines whose numbers a repair swaps, so swapped.
    std::map<std::size_t, std::string> swapped_;
};

// Every character of the hex terrain map's rows that `change` turns into
// another, as one choice.
template <class Change>
void terrain_choice(const Layout& layout, std::string title, Change change,
                    std::vector<Repair>& out) {
    const std::string& bytes = layout.text().bytes();
    const int32_t width = layout.report().width;
    for (const Part& part : layout.parts()) {
        if (part.part != MapPart::kTerrain || part.first_line == 0 || width <= 0) continue;
        Repair repair = {std::move(title), false, {}, part.first_line, part.last_line};
        for (uint64_t line = part.first_line; line <= part.last_line; ++line) {
            const uint64_t start = layout.tool_line_start(line);
            const uint64_t end =
                std::min(layout.tool_line_end(line), start + static_cast<uint64_t>(width));
            for (uint64_t at = start; at < end; ++at) {
                const char changed = change(bytes[at]);
                if (changed != bytes[at])
                    repair.edits.push_back({at, at + 1, std::string(1, changed)});
            }
        }
        if (!repair.edits.empty()) out.push_back(std::move(repair));
        return;
    }
}

}  // namespace

std::vector<Repair> repairs(const Layout& layout, CrCrLfRead cr_cr_lf) {
    const Report& report = layout.report();
    const std::string& bytes = layout.text().bytes();
    std::vector<Repair> out;
    // Of the bytes as the editor holds them. Where --fix would read them
    // as UTF-16 (ASCII between NULs), its lines are not the buffer's, and
    // none is offered; where they hold no LF, it ends lines at each lone CR.
    fix::Mended mended;
    fix::mend(bytes, report.passes, true, mended);
    // A repair that is certain in itself, where the reading of the text
    // after the numbers is a guess: the map passes after it only in that
    // reading, so it is offered as a guess too.
    const auto whole_map = [&mended](Repair repair) {
        if (mended.reading_guessed) {
            repair.certain = false;
            repair.title = "Guess: " + repair.title +
                           " (or another reading: the map passes after it only as the text after "
                           "the numbers is read)";
        }
        return repair;
    };
    if (layout.text().uncertain_line_end()) {
        out.push_back(whole_map({kLineEndRepairTitle,
                                 true,
                                 {{0, bytes.size(), fix::with_line_ends_mended(bytes)}},
                                 1,
                                 layout.tool_line_of(bytes.size())}));
        return out;
    }
    if (cr_cr_lf == CrCrLfRead::kCrShown && bytes.find("\r\n") != std::string::npos) {
        std::string without;
        without.reserve(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); ++at)
            if (bytes[at] != '\r' || at + 1 == bytes.size() || bytes[at + 1] != '\n')
                without += bytes[at];
        out.push_back(whole_map({kShownCrRepairTitle,
                                 true,
                                 {{0, bytes.size(), std::move(without)}},
                                 1,
                                 layout.tool_line_of(bytes.size())}));
        return out;
    }
    if (cr_cr_lf == CrCrLfRead::kTwoLineEnds) {
        // Each CR CR LF became two line ends in a row: of each such pair,
        // the second goes. A run of them is read as pairs from its start,
        // as the file's own line ends made them.
        std::string without;
        without.reserve(bytes.size());
        const auto line_end_at = [&bytes](std::size_t at) -> std::size_t {
            if (bytes.compare(at, 2, "\r\n") == 0) return 2;
            return at < bytes.size() && bytes[at] == '\n' ? 1 : 0;
        };
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t first = line_end_at(at);
            if (first == 0) {
                without += bytes[at++];
                continue;
            }
            without.append(bytes, at, first);
            at += first;
            at += line_end_at(at);
        }
        if (without != bytes) {
            out.push_back(whole_map({kSecondLineEndRepairTitle,
                                     true,
                                     {{0, bytes.size(), std::move(without)}},
                                     1,
                                     layout.tool_line_of(bytes.size())}));
            return out;
        }
    }
    if (!mended.from_utf16) Mends(bytes, mended).add(out);
    for (Repair& repair : out)
        if (repair.certain) repair = whole_map(std::move(repair));
    // A tab for a blank and Caps Lock: what a hexagon adds changes.
    if (has_warning(report, HintKind::kTerrainControl))
        terrain_choice(
            layout, "Replace each tab of the hex terrain map with a blank (a blank adds 1)",
            [](char c) { return c == '\t' ? ' ' : c; }, out);
    if (has_warning(report, HintKind::kTerrainUpperCase))
        terrain_choice(
            layout, "Write the upper-case terrain letters of the hex terrain map in lower case",
            [](char c) {
                if (c < 'A' || c > 'Z') return c;
                const char lower = static_cast<char>(c - 'A' + 'a');
                return rows::kTerrainWeights.of[static_cast<unsigned char>(lower)] != 0 ? lower : c;
            },
            out);
    return out;
}

std::string applied(const std::string& bytes, const std::vector<ByteEdit>& edits) {
    std::vector<ByteEdit> sorted = edits;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ByteEdit& one, const ByteEdit& two) {
        return one.start > two.start;
    });
    std::string out = bytes;
    for (const ByteEdit& edit : sorted)
        out.replace(edit.start, edit.end - edit.start, edit.with);
    return out;
}

}  // namespace explain::lsp
