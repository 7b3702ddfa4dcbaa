// The verdict of a run, and for a failing map where it fails and the likely
// causes, from what the run recorded.
#include "explain/diagnose.h"

#include <cstdint>
#include <optional>
#include <string>

#include "checksum/TelmCkSum.h"
#include "explain/names.h"
#include "explain/text.h"
#include "textin/rows.h"

namespace explain {

namespace {

class Diagnosis {
  public:
    Diagnosis(const Record& record, Report& report) : record_(record), report_(report) {}

    // The verdict, and for a failing map where and why.

    // The verdict, and for a failing map where and why.
    void run(int32_t result) {
        if (record_.failure) {
            report_.message = message_of(*record_.failure);
            report_.return_code = 255;
            report_.failure = describe_failure();
            return;
        }
        if (report_.wrapped) report_.warnings.push_back(wrap_warning());
        if (result == map_checksum::kFailure) {
            report_.return_code = 255;
            report_.warnings.push_back(
                {"sum_minus_one",
                 "the sum is exactly -1, which the tool takes for a failure: it prints no "
                 "checksum and no message, and returns 255"});
            return;
        }
        report_.passes = true;
        report_.checksum = result;
        report_.return_code = result & 255;
        if (report_.return_code == 255)
            report_.warnings.push_back(
                {"return_code_255",
                 say("the checksum {} gives return code 255, which a failure gives too: a "
                     "script must look for the Checksum: line",
                     result)});
    }

  private:
    Hint wrap_warning() const {
        std::string where;
        for (const BlockSum& block : report_.blocks) {
            if (!block.wraps) continue;
            if (!where.empty()) where += ", ";
            where += block.part == MapPart::kDimensions ? std::string("W + H")
                                                        : section_name(block.part, block.layer);
        }
        return {"wrapped",
                say("the 32-bit sum wraps around ({}): the blocks add up to {}, which the tool "
                    "takes as {}",
                    where, report_.exact_sum, static_cast<int32_t>(record_.sum))};
    }

    // CRs that the line read dropped and no line feed followed: all that
    // the read took beyond what it delivered, less the CR of a CR LF line
    // end where the file's lines end so. A shorter line without a line feed
    // that did not end the data went on past a NUL, and what it hid there
    // is not told.
    uint64_t lone_crs(const Read& read) const {
        const uint64_t hidden = read.raw() - read.text.size();
        if (read.ends_line())
            return hidden > 0 && record_.cr_lf_lines >= record_.lf_lines ? hidden - 1 : hidden;
        if (read.is_piece() || (record_.data_end && read.end.offset == *record_.data_end))
            return hidden;
        return 0;
    }

    // A scan that crossed no line end, after a read that ended its line,
    // began at the start of the line it stopped in.
    static bool starts_its_line(const Read& scan) {
        return scan.begin.lines_ended == scan.end.lines_ended && !scan.after_piece;
    }

    Hint mark_hint() const {
        return {"end_of_file_mark",
                say("an end-of-file mark (0x1A) at offset {} ends the data: DOS text ends there, "
                    "and nothing from the mark on is ever read",
                    *record_.data_end)};
    }

    std::optional<Hint> lone_cr_hint(const Read& read) const {
        const uint64_t lone = lone_crs(read);
        if (lone == 0) return std::nullopt;
        return Hint{"lone_cr",
                    say("line {} holds {} that no line feed follows: DOS drops a CR that is read "
                        "and takes the byte after it, so lines that end in CR alone run together",
                        read.line(), count_of(lone, "CR", "CRs"))};
    }

    Failure describe_failure() {
        Failure failure;
        failure.data_end = record_.data_end;
        if (record_.read_failed)
            failure.hints.push_back({"read_error",
                                     "a read of the file failed, so the map could not be read "
                                     "whole: the tool gives no checksum for it"});
        switch (*record_.failure) {
            case Message::kEndOfData:
                describe_end(failure);
                break;
            case Message::kDimensions:
                describe_dimensions(failure);
                break;
            case Message::kFlag:
                describe_flag(failure);
                break;
            default:
                describe_row(failure);
        }
        return failure;
    }

    void describe_end(Failure& failure) {
        const Read& read = record_.last;
        failure.section = read.section;
        failure.layer = read.layer;
        failure.line = read.line_at_end();
        failure.offset = read.end.offset;
        std::vector<Hint>& hints = failure.hints;
        if (at_mark()) hints.push_back(mark_hint());
        if (read.section == MapPart::kHeader || read.section == MapPart::kDimensions ||
            read.section == MapPart::kSkipped)
            if (auto hint = lone_cr_hint(record_.header)) hints.push_back(*hint);
        if (read.is_scan) {
            failure.numbers = -1;
            if (auto hint = flag_like_hint()) hints.push_back(*hint);
            hints.push_back(
                {"file_ends_early",
                 read.section == MapPart::kDimensions
                     ? std::string("the data end before the numbers of the dimension line")
                     : say("the data end before the flag line of {}: a map has ten layers, each "
                           "with its flag line",
                           layer_name(read.layer))});
            return;
        }
        switch (read.section) {
            case MapPart::kHeader:
                if (!at_mark()) hints.push_back({"file_ends_early", "the file is empty"});
                return;
            case MapPart::kSkipped:
                hints.push_back({"file_ends_early",
                                 "the data end after the dimension line: the skipped line and "
                                 "every block are missing"});
                return;
            case MapPart::kRestOfFlagLine:
                if (!at_mark())
                    hints.push_back(
                        {"missing_line_end",
                         say("the file ends right after the flag of {}, with no line end: the "
                             "last line needs one too",
                             layer_name(read.layer))});
                return;
            default:
                break;
        }
        failure.has_row = true;
        failure.row = read.row;
        hints.push_back(
            {"file_ends_in_block", say("the data end after {} of the H = {} rows of {}", read.row,
                                       record_.height, section_name(read.section, read.layer))});
        if (auto hint = flag_like_hint()) hints.push_back(*hint);
    }

    // Where W is 1, flag lines pass as rows when H is too large, and the
    // data end early instead.
    std::optional<Hint> flag_like_hint() const {
        if (!record_.flag_like_row) return std::nullopt;
        return Hint{"height_too_large",
                    say("row {} of {} looks like a flag line: the blocks may hold fewer rows "
                        "than H = {}",
                        record_.flag_like_row->row + 1,
                        section_name(record_.flag_like_row->section, record_.flag_like_row->layer),
                        record_.height)};
    }

    void describe_dimensions(Failure& failure) {
        const Read& scan = record_.dimensions;
        failure.section = MapPart::kDimensions;
        failure.line = scan.line_at_end();
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        failure.text = record_.skipped.text;
        if (scan.after_piece)
            failure.hints.push_back({"line_in_pieces",
                                     "the header line is longer than 255 characters: the line "
                                     "read took 255 of them, and the rest was read as the "
                                     "dimension line"});
        if (auto hint = lone_cr_hint(record_.header)) failure.hints.push_back(*hint);
        const std::string found = shown(record_.skipped.visible());
        failure.hints.push_back(
            {"number_missing",
             scan.result == 0
                 ? say("the dimension line holds no number: the read found \"{}\" on line {} "
                       "where W should stand",
                       found, failure.line)
                 : say("the dimension line holds W = {} but no row count: the read found \"{}\" "
                       "on line {} where H should stand",
                       record_.width, found, failure.line)});
    }

    void describe_flag(Failure& failure) {
        const Read& scan = record_.flag;
        const Read& rest = record_.last;
        failure.section = MapPart::kFlag;
        failure.layer = scan.layer;
        failure.line = scan.line_at_end();
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        if (scan.result >= 1) failure.flag = scan.first;
        failure.text = rest.text;
        const std::string layer = layer_name(scan.layer);
        if (scan.after_piece)
            failure.hints.push_back(
                {"line_in_pieces",
                 say("line {} is longer than 255 characters: the line read took 255 of them, "
                     "and the flag of {} was looked for in the rest",
                     scan.line(), layer)});
        if (scan.result == 0)
            failure.hints.push_back(
                {"number_missing", say("the flag line of {} holds no number: the read found "
                                       "\"{}\"",
                                       layer, shown(rest.visible()))});
        else
            failure.hints.push_back(
                {"flag_value", say("the flag of {} is {}: a flag is 1 (the layer's rows follow) "
                                   "or 0 (the layer is absent)",
                                   layer, scan.first)});
        // A scan that crossed no line end began where the flag line begins,
        // so the two reads took the line and its line end.
        const uint64_t line_end = record_.cr_lf_lines >= record_.lf_lines ? 2 : 1;
        const uint64_t taken = scan.raw() + rest.raw();
        if (record_.width > 0 && starts_its_line(scan) && rest.ends_line() && taken > line_end &&
            taken - line_end == static_cast<uint64_t>(record_.width))
            failure.hints.push_back(
                {"height_too_small",
                 say("the flag line of {} looks like a row of W = {} characters: the blocks "
                     "may hold more rows than H = {}",
                     layer, record_.width, record_.height)});
    }

    void describe_row(Failure& failure) {
        const Read& read = record_.last;
        failure.section = read.section;
        failure.layer = read.layer;
        failure.has_row = true;
        failure.row = read.row;
        failure.line = read.line();
        failure.offset = read.begin.offset;
        failure.expected_length = row_length();
        failure.found_length = static_cast<uint32_t>(read.text.size());
        failure.text = read.text;
        // A line read stops only at a line feed, when it is full, or at the
        // end of the data: a shorter line without a line feed, with data
        // after it, went on past a NUL.
        failure.nul = !read.ends_line() && read.text.size() < kLineRoom && record_.more_data;
        if (read.section == MapPart::kTerrain) report_.failing_terrain_row = read.visible();
        row_hints(read, failure);
    }

    std::string blank_line_text(const Read& read) const {
        const std::string block = section_name(read.section, read.layer);
        if (read.row != 0)
            return say("a blank line stands inside {}: it is read as row {}", block, read.row + 1);
        if (read.section == MapPart::kTerrain)
            return "a blank line stands between the skipped line and the hex terrain map: it is "
                   "read as row 1";
        if (read.section == MapPart::kHexside)
            return say(
                "a blank line stands between the flag line of {} and its rows: it is "
                "read as row 1",
                layer_name(read.layer));
        return say("a blank line stands before {}: it is read as row 1", block);
    }

    void row_hints(const Read& read, Failure& failure) const {
        std::vector<Hint>& hints = failure.hints;
        if (record_.width > textin::kMaxRowWidth) {
            hints.push_back({"width_too_large",
                             say("W = {} is more than 254: a line read takes 255 characters with "
                                 "the line end, so no row can pass",
                                 record_.width)});
            return;
        }
        if (record_.width < 0) {
            hints.push_back({"width_negative",
                             record_.width == -1
                                 ? std::string("W = -1: only a row that starts with a "
                                               "NUL can pass")
                                 : say("W = {} is negative: no row can pass", record_.width)});
            return;
        }
        const std::string& text = read.text;
        const bool ends = read.ends_line();
        const std::string visible = read.visible();
        const uint64_t width = static_cast<uint64_t>(record_.width);
        bool explained = false;
        if (read.after_piece) {
            hints.push_back({"line_in_pieces",
                             say("line {} is longer than 255 characters: a line read takes 255 "
                                 "at most, so the read before took the first 255 as a row, and "
                                 "this row is the rest of that line",
                                 read.line())});
            explained = true;
        }
        if (text.size() == kLineRoom && !ends) {
            hints.push_back({"row_too_wide",
                             say("line {} holds more than 254 characters before its line end: a "
                                 "line read takes 255 at most, so a row holds 254 at most and "
                                 "this line comes in pieces",
                                 read.line())});
            explained = true;
        }
        // The rest of a line cut in pieces is no blank line of its own.
        if (text == "\n" && !read.after_piece) {
            hints.push_back({"blank_line", blank_line_text(read)});
            explained = true;
        } else if (ends && text.size() >= 2 && text[text.size() - 2] == '\r') {
            hints.push_back({"cr_cr_lf",
                             "the line ends in CR CR LF: the first CR is dropped, and the second "
                             "stays as a character of the row"});
            explained = true;
        }
        if (failure.nul) {
            hints.push_back({"nul", say("a NUL after {} ends the row early: the row is "
                                        "measured up to it, though the line goes on",
                                        count_of(text.size(), "character", "characters"))});
            explained = true;
        } else if (!ends && text.size() < kLineRoom) {
            const uint64_t hidden = read.raw() - text.size();
            if (at_mark()) {
                hints.push_back(mark_hint());
                explained = true;
            } else if (hidden > 0) {
                hints.push_back({"nul_or_cr", say("{} at the end of the data do not show: a NUL "
                                                  "or CRs",
                                                  count_of(hidden, "byte", "bytes"))});
                explained = true;
            } else {
                hints.push_back({"missing_line_end",
                                 "the last line has no line end: every row needs one, the last "
                                 "row of the last layer included"});
                explained = visible.size() == width;
            }
        }
        if (ends) {
            if (auto hint = lone_cr_hint(read)) {
                hints.push_back(*hint);
                explained = true;
            }
        }
        if (!explained && ends && visible.size() > width &&
            visible.find_first_not_of(' ', width) == std::string::npos) {
            const uint64_t blanks = visible.size() - width;
            hints.push_back(
                {"trailing_blank", say("the row ends in {} after its {}: a trailing blank makes a "
                                       "row too long",
                                       count_of(blanks, "blank", "blanks"),
                                       count_of(width, "character", "characters"))});
            explained = true;
        }
        if (!explained && visible.size() != width) {
            const bool longer = visible.size() > width;
            const uint64_t by = longer ? visible.size() - width : width - visible.size();
            hints.push_back({longer ? "row_longer" : "row_shorter",
                             say("the row holds {}, {} {} than W = {}",
                                 count_of(visible.size(), "character", "characters"), by,
                                 longer ? "more" : "fewer", record_.width)});
        }
        if (!looks_like_flag_line(text)) return;
        const bool skipped_like_row = record_.skipped.delivered && record_.skipped.ends_line() &&
                                      record_.skipped.text.size() == row_length();
        if (skipped_like_row) {
            const bool blank_lines_after =
                record_.dimensions.end.lines_ended - record_.dimensions.begin.lines_ended >= 2;
            hints.push_back(
                blank_lines_after
                    ? Hint{"empty_skipped_line",
                           say("the line read as the skipped line (line {}) looks like a row: if "
                               "the skipped line is empty, the read of the dimension line passes "
                               "over it (it skips blank lines after the numbers), so the first "
                               "row was read as the skipped line and every block begins one "
                               "line late",
                               record_.skipped.line())}
                    : Hint{"missing_skipped_line",
                           say("the line read as the skipped line (line {}) looks like a row: "
                               "without a skipped line the first row is read as it, and every "
                               "block begins one line late",
                               record_.skipped.line())});
            return;
        }
        hints.push_back({"height_too_large",
                         say("this line looks like a flag line: the blocks may hold fewer rows "
                             "than H = {}",
                             record_.height)});
    }

    uint32_t row_length() const { return static_cast<uint32_t>(record_.width) + 1u; }

    bool at_mark() const { return record_.data_end && record_.ended_at_mark; }

    const Record& record_;
    Report& report_;
};

}  // namespace

void diagnose(const Record& record, int32_t result, Report& report) {
    Diagnosis(record, report).run(result);
}

}  // namespace explain
