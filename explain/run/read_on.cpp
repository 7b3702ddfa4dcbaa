// Reading on past a failure as if it were mended: each row read and judged
// as the checksum reads and judges it, in the same order, from the row
// after the failing one, each further failure described as the first is.
// Where a failure puts the reading out of step (a row missing or one too
// many, a flag of 1 without its rows, W and H swapped), one entry says so
// and the reading stops, instead of a failure on every row after it: once
// the reading in step cannot go on, so that rows of the wrong length in
// step are told one by one.
#include "explain/run/read_on.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "explain/run/dimensions.h"
#include "rows/rows.h"

namespace explain {

namespace {

bool is_row_message(Message message) {
    return message == Message::kTerrainRow || message == Message::kElevationRow ||
           message == Message::kHexsideRow;
}

class ReadOn {
  public:
    ReadOn(textin::MapStream* map, Record& record, Report& report, const ReadOnHooks& hooks)
        : map_(map), record_(record), report_(report), hooks_(hooks) {}

    void run() {
        feeding_ = static_cast<bool>(hooks_.past_failure);
        const bool dimensions = take_written_dimensions();
        if (can_go_on()) {
            const Read failed = record_.last;
            // Rows that look like flag lines are counted anew from here.
            record_.flag_like_row.reset();
            if (dimensions) {
                // The line after the dimension line is the skipped line.
                if (skipped_read_ || read_line(MapPart::kSkipped, 0, 0).delivered)
                    go_on(MapPart::kTerrain, 0, 0);
            } else if (*record_.failure == Message::kFlag) {
                // A row where a flag line belongs, taken out: the flag is
                // read from the next line.
                go_on(MapPart::kFlag, record_.flag.layer, 0);
            } else {
                if (auto shift = shift_of(*report_.failure)) pending_ = Pending{0, *shift};
                // A first row of another length than W, and the next row the
                // same: the rows may show W.
                const std::vector<Hint>& hints = report_.failure->hints;
                const bool length_alone =
                    !hints.empty() && (hints[0].kind == HintKind::kRowShorter ||
                                       hints[0].kind == HintKind::kRowLonger);
                if (length_alone && failed.section == MapPart::kTerrain && failed.row == 0 &&
                    failed.ends_line() && failed.text.size() >= 2 && !failed.after_piece)
                    rows_length_ = static_cast<uint32_t>(failed.text.size());
                uint32_t row = 0;
                if (mend(failed, row)) go_on(failed.section, failed.layer, row);
            }
        }
        record_.written_width = written_width_;
        // The picture's rows past a failing terrain row, where the reading
        // stopped before them.
        while (feeding_ && read_line(MapPart::kTerrain, 0, 0).delivered) {
        }
    }

  private:
    using Shift = FurtherFailure::Shift;

    // A row of the wrong length is mended, and a flag line that looks like
    // a row taken out; after another flag that is not 0 or 1, or where the
    // data end, nothing tells how the map goes on.
    bool can_go_on() const {
        if (!record_.failure || !report_.failure || !record_.more_data || record_.width < 0 ||
            record_.width > rows::kMaxRowWidth || record_.height <= 0)
            return false;
        const std::vector<Hint>& hints = report_.failure->hints;
        return is_row_message(*record_.failure) || dimensions_taken_ ||
               (*record_.failure == Message::kFlag &&
                std::any_of(hints.begin(), hints.end(), [](const Hint& hint) {
                    return hint.kind == HintKind::kHeightTooSmall ||
                           hint.kind == HintKind::kCommentLine;
                }));
    }

    // A dimension line of another form than the read takes ("36x24"):
    // the reading goes on with the W and H it gives; one without both
    // numbers, with those that the rows show.
    bool take_written_dimensions() {
        if (!record_.failure || *record_.failure != Message::kDimensions || !report_.failure)
            return false;
        const Failure& failure = *report_.failure;
        if (!failure.file_line || failure.hints.empty()) return false;
        if (failure.hints[0].kind == HintKind::kDimensionsFromRows) {
            // A guess, which the rows of further failures are told against;
            // the JSON gives only the numbers that the dimension line holds.
            // Where the dimension line held only white space, its hint
            // points before the failure, and the skipped line is read.
            skipped_read_ = failure.hints[0].line < failure.line;
            const auto shown = dimensions_of_rows(record_.bytes_after, !skipped_read_);
            if (!shown) return false;
            record_.width = shown->first;
            if (report_.dimension_numbers == 0) report_.width = shown->first;
            record_.height = report_.height = shown->second;
            dimensions_taken_ = true;
            return true;
        }
        if (failure.hints[0].kind != HintKind::kDimensionForm) return false;
        const auto written = written_dimensions(*failure.file_line);
        if (!written) return false;
        record_.width = report_.width = written->first;
        record_.height = report_.height = written->second;
        dimensions_taken_ = true;
        return true;
    }

    const Read& read_line(MapPart section, int32_t layer, uint32_t row) {
        char line[map_checksum::kLineCapacity];
        const bool read = textin::fgets(line, sizeof line, map_) != nullptr;
        hooks_.line(section, layer, row, read ? line : nullptr, map_->line_facts());
        if (read && feeding_) feeding_ = hooks_.past_failure(record_.last);
        return record_.last;
    }

    // The row to go on from once the failing row `failed` is mended: a
    // blank line taken out, and the rest of a line that the row before
    // took, so that its row comes next; a line too long for one read read
    // to its end. False where the data end first.
    bool mend(const Read& failed, uint32_t& row) {
        // A row of blanks that an editor trimmed stays a row; a comment line
        // is taken out, as a blank line is.
        const Failure& told =
            report_.more_failures.empty() ? *report_.failure : report_.more_failures.back().failure;
        const HintKind cause = told.hints.empty() ? HintKind::kRowLonger : told.hints[0].kind;
        const bool taken_out = failed.after_piece || cause == HintKind::kCommentLine ||
                               (failed.text == "\n" && cause != HintKind::kTrimmedBlanks);
        row = taken_out ? failed.row : failed.row + 1;
        for (bool piece = failed.is_piece(); piece;) {
            const Read& rest = read_line(failed.section, failed.layer, failed.row);
            if (!rest.delivered) return false;
            piece = rest.is_piece();
        }
        return true;
    }

    // From `row` of the block of `section` (or the flag line of `layer`)
    // to the last layer.
    void go_on(MapPart section, int32_t layer, uint32_t row) {
        if (section == MapPart::kTerrain) {
            if (!rows(map_checksum::kTerrainBlock, 0, row)) return;
            section = MapPart::kElevation;
            row = 0;
        }
        if (section == MapPart::kElevation) {
            if (!rows(map_checksum::kElevationBlock, 0, row)) return;
            layer = 0;
        } else if (section == MapPart::kHexside) {
            if (!rows(map_checksum::kHexsideBlock, layer, row)) return;
            ++layer;
        }
        for (; layer < map_checksum::kLayerCount; ++layer)
            if (!flag(layer)) return;
    }

    // The rows of a block from `row` on; false once the reading stops.
    bool rows(const map_checksum::Block& block, int32_t layer, uint32_t row) {
        const auto height = static_cast<uint32_t>(record_.height);
        uint32_t row_length = static_cast<uint32_t>(record_.width) + 1u;
        while (row < height) {
            const Read& read = read_line(block.part, layer, row);
            if (!read.delivered) return fail(Message::kEndOfData);
            const bool next_to_first = std::exchange(next_to_first_, false);
            // Two terrain rows of one block: two blocks' first rows of one
            // length may be two mistakes alone (H = 1).
            if (read.text.size() != row_length && next_to_first && rows_length_ &&
                block.part == MapPart::kTerrain && row == 1 && read.text.size() == *rows_length_ &&
                read.ends_line()) {
                // Read on with the W that the rows show, so that what else
                // fails is told, not every row.
                written_width_ = record_.width;
                record_.width = static_cast<int32_t>(*rows_length_) - 1;
                row_length = *rows_length_;
            }
            if (read.text.size() != row_length) {
                const Read failed = read;
                if (!fail(block.length_error) || !mend(failed, row)) return false;
                continue;
            }
            if (!record_.flag_like_row && looks_like_flag_line(read.text))
                record_.flag_like_row = RowPlace{block.part, layer, row};
            ++row;
        }
        return true;
    }

    bool flag(int32_t layer) {
        int32_t value = 0;
        const int flags = textin::fscanf(map_, "%d", &value);
        hooks_.scan(MapPart::kFlag, layer, flags, value);
        if (flags == textin::kEndOfInput) return fail(Message::kEndOfData);
        if (!read_line(MapPart::kRestOfFlagLine, layer, 0).delivered)
            return fail(Message::kEndOfData);
        if (flags == 0 || (value != 0 && value != 1)) return fail(Message::kFlag);
        return value == 0 || rows(map_checksum::kHexsideBlock, layer, 0);
    }

    // Tells the failure of the read just made; whether to read on.
    bool fail(Message message) {
        std::vector<FurtherFailure>& told = report_.more_failures;
        if (told.size() == kMostFurtherFailures) {
            report_.more_failures_cut = !confirm();
            return false;
        }
        record_.failure = message;
        hooks_.finish();
        FurtherFailure further;
        further.number = static_cast<uint32_t>(report_.more_failures.size()) + 2;
        further.message = message_of(message);
        further.failure = hooks_.describe();
        // Told once, with the first failure.
        std::vector<Hint>& hints = further.failure.hints;
        hints.erase(std::remove_if(hints.begin(), hints.end(),
                                   [](const Hint& hint) {
                                       return hint.kind == HintKind::kTextAfterDimensions;
                                   }),
                    hints.end());
        const std::optional<Shift> shift = shift_of(further.failure);
        told.push_back(std::move(further));
        if (shift && !pending_) pending_ = Pending{told.size() - 1, *shift};
        // The reading met a row where a flag line belongs, or the data
        // ended before the map: out of step, as a failure before told.
        if (message == Message::kFlag || message == Message::kEndOfData ||
            (!record_.more_data && !last_row_of_map(record_.last))) {
            confirm();
            return false;
        }
        return record_.more_data && is_row_message(message);
    }

    bool last_row_of_map(const Read& read) const {
        return read.section == MapPart::kHexside && read.layer == map_checksum::kLayerCount - 1 &&
               read.row + 1 == static_cast<uint32_t>(record_.height);
    }

    // The reading goes no further: the out-of-step reading that a failure
    // told of is the likely one, and its entry stands for everything after
    // it. False where none was told of.
    bool confirm() {
        std::vector<FurtherFailure>& told = report_.more_failures;
        if (!pending_ || pending_->entry >= told.size()) return false;
        told.resize(pending_->entry + 1);
        told.back().shift = pending_->shift;
        return true;
    }

    // Where a failure puts the reading out of step, from its hints, the
    // likely cause first.
    std::optional<Shift> shift_of(const Failure& failure) const {
        const uint64_t line = failure.line;
        const std::string out_of_step = say(
            "every line from line {} on is read as another part of the map than it is, and what "
            "fails there is not told row by row",
            line);
        const bool row = failure.expected_length.has_value();
        for (const Hint& hint : failure.hints) {
            switch (hint.kind) {
                case HintKind::kWidthHeightSwapped:
                    return Shift{line, say("W and H look swapped (line {}): every row is measured "
                                           "against W = {}, so what fails from line {} on is not "
                                           "told row by row",
                                           hint.line, record_.width, line)};
                case HintKind::kHeightTooLarge:
                    if (!row) break;
                    return Shift{line, say("line {} looks like a flag line but is read as {}: the "
                                           "blocks hold fewer rows than H = {} (a row is missing "
                                           "before it, or H is too large), so {}",
                                           line, where_in_map(report_, failure), record_.height,
                                           out_of_step)};
                case HintKind::kFlagValue:
                    if (!row) break;
                    return Shift{line, say("the flag on line {} takes the H = {} lines after it "
                                           "as the rows of {}, so {}",
                                           hint.line, record_.height, layer_name(failure.layer),
                                           out_of_step)};
                case HintKind::kHeightTooSmall:
                    return Shift{line,
                                 say("line {}, read as the flag line of {}, looks like a "
                                     "row: the blocks hold more rows than H = {} (a row too "
                                     "many before it, or H is too small), so {}",
                                     line, layer_name(failure.layer), record_.height, out_of_step)};
                case HintKind::kEmptySkippedLine:
                case HintKind::kMissingSkippedLine:
                    return block_shift(record_.skipped.line(), "late");
                case HintKind::kTextAfterDimensions:
                    return block_shift(record_.skipped.line() + 1, "early");
                default:
                    break;
            }
        }
        return std::nullopt;
    }

    static Shift block_shift(uint64_t line, const char* how) {
        return Shift{line, say("every block begins one line {}, from line {} on, so what fails "
                               "there is not told row by row",
                               how, line)};
    }

    textin::MapStream* map_;
    Record& record_;
    Report& report_;
    const ReadOnHooks& hooks_;
    // The first failure whose hints tell of a reading out of step from some
    // line on, and the entry that is to say so: the first failure after it
    // where it is the first failure. It holds only where the reading in
    // step cannot go on (it meets a row where a flag line belongs, or the
    // data end); rows of the wrong length alone are told one by one, as
    // the mistakes they are.
    struct Pending {
        std::size_t entry;
        Shift shift;
    };
    std::optional<Pending> pending_;
    bool feeding_ = false;
    // The length of a first failing row that may show W, until the row read
    // after it tells; W as written, once the reading takes the rows' W.
    std::optional<uint32_t> rows_length_;
    bool next_to_first_ = true;
    bool dimensions_taken_ = false;
    bool skipped_read_ = false;
    std::optional<int32_t> written_width_;
};

}  // namespace

void read_on(textin::MapStream* map, Record& record, Report& report, const ReadOnHooks& hooks) {
    ReadOn(map, record, report, hooks).run();
}

}  // namespace explain
