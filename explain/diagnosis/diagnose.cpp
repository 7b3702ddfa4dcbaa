// The verdict of a run, and for a failing map where it fails and the likely
// causes, from what the run recorded.
#include "explain/diagnosis/diagnose.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/diagnosis.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "explain/run/encoding.h"
#include "rows/rows.h"

namespace explain {

// Splits on whether the record holds a failure. With one, the message, return code 255 and
// describe_failure's account are all that is filled in, and result is not looked at. Without one,
// the warnings are gathered first and result is judged after them, so even a sum that the tool
// takes for a failure still carries its warnings. passes is set only on the last path.
void Diagnosis::run(int32_t result) {
    if (record_.failure) {
        report_.message = message_of(*record_.failure);
        report_.return_code = 255;
        report_.failure = describe_failure();
        return;
    }
    // A failing map has its failure to fix first.
    odd_character_warnings();
    passed_over_warnings();
    // A zip archive of one stored map may pass, its own header taken for
    // the map's.
    if (auto hint = file_format_hint()) report_.warnings.insert(report_.warnings.begin(), *hint);
    // Stands before the test for kFailure, which returns: a sum that wraps around and lands on
    // exactly -1 must still tell of the wrap.
    if (report_.wrapped) report_.warnings.push_back(wrap_warning());
    if (result == map_checksum::kFailure) {
        report_.return_code = 255;
        report_.warnings.push_back(
            {HintKind::kSumMinusOne,
             "the sum is exactly -1, which the tool takes for a failure: it prints no "
             "checksum and no message, and returns 255"});
        return;
    }
    report_.passes = true;
    report_.checksum = result;
    // Keeps the low eight bits: a checksum of 256 returns 0, 511 returns 255 and -2 returns 254.
    // So different checksums share a return code, and 255 can come from a passing map, which is
    // what the warning below is for.
    report_.return_code = result & 255;
    if (report_.return_code == 255)
        report_.warnings.push_back(
            {HintKind::kReturnCode255,
             say("the checksum {} gives return code 255, which a failure gives too: a "
                 "script must look for the Checksum: line",
                 result)});
}

void Diagnosis::odd_character_warnings() {
    for (const OddCharacter& odd : report_.odd_characters)
        report_.warnings.push_back(odd_character_warning(odd));
    if (report_.odd_characters_left_out)
        report_.warnings.push_back(
            {HintKind::kOddCharactersLeftOut,
             say("the rows hold more than {} kinds of such characters: the others are not "
                 "told",
                 kMostOddCharacters)});
}

// Builds the place first, since each text begins with it, then sets the kind and the text by the
// part of the map and the byte. The kTerrainOther given here is only a start value: each branch
// below sets its own kind.
Hint Diagnosis::odd_character_warning(const OddCharacter& odd) {
    const std::string where =
        say("{} stands {} in {} (first on line {}, column {})", character_name(odd.character),
            odd.count == 1 ? std::string("once") : say("{} times", odd.count),
            odd.part == MapPart::kTerrain ? "the hex terrain map" : "the rows of the layers",
            odd.line, odd.column);
    Hint hint = {HintKind::kTerrainOther, "", odd.line, odd.column};
    // Leaves before the terrain tests, because the texts further down speak of terrain letters and
    // of adding 0, while a control byte in the layers' rows has a weight of its own in adds_each.
    if (odd.part == MapPart::kHexside) {
        hint.kind = HintKind::kHexsideControl;
        hint.text = say("{}: a control byte, which adds {} each; perhaps typed by mistake", where,
                        odd.adds_each);
        return hint;
    }
    // The first byte alone decides the kind. The cast matters where char is signed: a byte of 0x80
    // or more would otherwise be negative, and the test for non-ASCII below would never hold.
    const auto byte = static_cast<unsigned char>(odd.character[0]);
    const std::string not_letter = where + ": it is no terrain letter and adds 0";
    if (byte >= 'A' && byte <= 'Z') {
        // Looks up the weight of the lower-case partner: 'G' (0x47) becomes 'g' (0x67). Where that
        // letter weighs 0 too, the text names no weight, as changing the case would not change the
        // sum.
        const auto lower = static_cast<unsigned char>(byte - 'A' + 'a');
        const unsigned weight = rows::kTerrainWeights.of[lower];
        hint.kind = HintKind::kTerrainUpperCase;
        hint.text = weight == 0 ? not_letter + "; terrain letters are lower case"
                                : say("{}, where '{}' adds {}: terrain letters are lower "
                                      "case",
                                      not_letter, std::string(1, static_cast<char>(lower)), weight);
    } else if (byte == '\t') {
        // A tab (0x09) also lies below 0x20, so this branch has to come before the general one for
        // control bytes. The 1 for a blank is fixed in the text, not looked up as the letter's
        // weight is above, and must be kept in step by hand.
        hint.kind = HintKind::kTerrainControl;
        hint.text = not_letter + ", where a blank adds 1: perhaps typed for a blank";
    } else if (byte < 0x20 || byte == 0x7F) {
        hint.kind = HintKind::kTerrainControl;
        hint.text = not_letter;
    } else if (byte >= 0x80) {
        hint.kind = HintKind::kTerrainNonAscii;
        hint.text = not_letter;
    } else {
        hint.kind = byte >= '0' && byte <= '9' ? HintKind::kTerrainDigit : HintKind::kTerrainOther;
        hint.text = not_letter;
    }
    return hint;
}

// Names every block marked as wrapping, joined by commas, then sets the exact total beside its
// signed 32-bit reading. An exact total of 2147483648, one past the largest int32_t, reads as
// -2147483648.
Hint Diagnosis::wrap_warning() const {
    std::string where;
    for (const BlockSum& block : report_.blocks) {
        if (!block.wraps) continue;
        if (!where.empty()) where += ", ";
        where += block.part == MapPart::kDimensions ? std::string("W + H")
                                                    : section_name(block.part, block.layer);
    }
    return {HintKind::kWrapped,
            say("the 32-bit sum wraps around ({}): the blocks add up to {}, which the tool "
                "takes as {}",
                where, report_.exact_sum, static_cast<int32_t>(record_.sum))};
}

// True if the scan crossed no line end and did not start in the remainder of an overlong line.
// Only then does scan.begin lie at the start of the line where the scan ended, which the offsets
// and the row-length test in describe_flag count on.
bool Diagnosis::starts_its_line(const Read& scan) {
    return scan.begin.lines_ended == scan.end.lines_ended && !scan.after_piece;
}

// Dereferences data_end, so call it only when the record has one; describe_end asks at_mark()
// first.
Hint Diagnosis::mark_hint() const {
    return {HintKind::kEndOfFileMark,
            say("an end-of-file mark (0x1A) at offset {} ends the data: DOS text ends there, "
                "and nothing from the mark on is ever read",
                *record_.data_end)};
}

std::optional<Hint> Diagnosis::lone_cr_hint(const Read& read) {
    const uint64_t lone = read.lone_crs();
    if (lone == 0) return std::nullopt;
    return Hint{HintKind::kLoneCr,
                say("line {} holds {} that no line feed follows: DOS drops a CR that is read "
                    "and takes the byte after it, so lines that end in CR alone run together",
                    read.line(), count_of(lone, "CR", "CRs"))};
}

// The order matters: the hints of the failing part are collected first, then a cause on the
// dimension line may go in front of them, then a wrong file format or UTF-16 replaces the whole
// list, a read error included. place_hints runs last so that it gets the final list.
Failure Diagnosis::describe_failure() {
    Failure failure;
    failure.data_end = record_.data_end;
    if (record_.read_failed)
        failure.hints.push_back({HintKind::kReadError,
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
    // Read one line early, the blocks fail at the first row of the hex
    // terrain map, or, where that line holds W characters, at the first
    // flag or the end of the data within them: a row failing past the
    // first is its own, and so is a later layer's failure, as the blocks
    // were read in step up to there.
    const bool later_layer = failure.section >= MapPart::kFlag && failure.layer > 0;
    // The >= tests take the order of MapPart's values for the order of the parts in a map, so a
    // new value must go in at its right place. Row 0 of the terrain map counts as early and row 3
    // does not; a bad flag of layer 0 counts, while one of layer 2 does not.
    const bool early = (!failure.has_row && !later_layer) ||
                       (failure.section == MapPart::kTerrain && failure.row == 0);
    if (failure.section >= MapPart::kTerrain && early)
        if (auto hint = text_after_dimensions_hint())
            failure.hints.insert(failure.hints.begin(), *hint);
    // Every other hint would be about bytes that the file does not mean as
    // text.
    if (auto hint = file_format_hint())
        failure.hints = {*hint};
    else if (auto utf16 = utf16_hint())
        failure.hints = {*utf16};
    place_hints(failure);
    return failure;
}

// Needs both numbers read and no line feed after the last digit in the scan's bytes. For a line
// "10 20 wide" the scan stops before "wide", still on the same line, and the read meant for the
// skipped line gets "wide". Had a line feed followed the 20, the scan would have moved on properly
// and there is nothing to tell.
std::optional<Hint> Diagnosis::text_after_dimensions_hint() const {
    const Read& scan = record_.dimensions;
    if (scan.result != 2) return std::nullopt;
    const std::size_t last_digit = scan.bytes.find_last_of("0123456789");
    if (last_digit == std::string::npos || scan.bytes.find('\n', last_digit) != std::string::npos)
        return std::nullopt;
    // The read of the skipped line began on the dimension line itself, so its line number is that
    // of the dimension line, and the line after it is the one meant to be skipped.
    const uint64_t line = record_.skipped.line();
    return Hint{HintKind::kTextAfterDimensions,
                say("line {} holds text after its two numbers (\"{}\"): the read of the "
                    "dimension line stops there and takes that text as the skipped line, so "
                    "line {}, meant as the skipped line, is read as row 1 of the hex terrain "
                    "map and every block begins one line early; move the text to the "
                    "skipped line, or remove it",
                    line, shown(record_.skipped.visible()), line + 1),
                line, 0};
}

// Rebuilds the failing line from the two reads that shared it. A scan can pass over line ends
// before it stops, so only its bytes after the last line feed belong here: a scan of "\n\n12" and
// a rest of "x\n" give scanned "12" and file_line "12x\n". The line end stays in file_line, and
// describe_flag looks for it there.
void Diagnosis::whole_line(const Read& scan, const Read& rest, Failure& failure) {
    const std::size_t line_end = scan.bytes.rfind('\n');
    const std::string scanned =
        line_end == std::string::npos ? scan.bytes : scan.bytes.substr(line_end + 1);
    failure.scanned = scanned;
    failure.file_line = scanned + rest.bytes;
}

// Handles data that end too soon, by the kind of the last read: a scan for numbers returns early,
// the line reads outside the blocks return from the switch, and what is left is a row, the only
// case that sets has_row. The mark hint comes first, as it explains why the data end where they
// do.
void Diagnosis::describe_end(Failure& failure) {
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
        // -1 sets this case apart from the counts of 0 or more that describe_dimensions and
        // describe_flag store, where something was found but it was no usable number.
        failure.numbers = -1;
        if (auto hint = flag_like_hint()) hints.push_back(*hint);
        hints.push_back(
            {HintKind::kFileEndsEarly,
             read.section == MapPart::kDimensions
                 ? std::string("the data end before the numbers of the dimension line")
                 : say("the data end before the flag line of {}: a map has ten layers, each "
                       "with its flag line",
                       layer_name(read.layer))});
        return;
    }
    switch (read.section) {
        case MapPart::kHeader:
            if (!at_mark()) hints.push_back({HintKind::kFileEndsEarly, "the file is empty"});
            return;
        case MapPart::kSkipped:
            hints.push_back({HintKind::kFileEndsEarly,
                             "the data end after the dimension line: the skipped line and "
                             "every block are missing"});
            return;
        // With a mark there is no hint about a missing line end, because the mark hint already
        // gives the reason.
        case MapPart::kRestOfFlagLine:
            if (!at_mark())
                hints.push_back(
                    {HintKind::kMissingLineEnd,
                     say("the file ends right after the flag of {}, with no line end: the "
                         "last line needs one too",
                         layer_name(read.layer))});
            return;
        default:
            break;
    }
    failure.has_row = true;
    // The row counts from 0, so it is also the number of rows read before this one: a failure at
    // row 3 is told as "after 3 of the H rows".
    failure.row = read.row;
    if (at_mark())
        hints.push_back({HintKind::kFileEndsInBlock,
                         say("the data end after {} of the H = {} rows of {}", read.row,
                             record_.height, section_name(read.section, read.layer))});
    else
        hints.push_back(cut_short_hint(read));
    if (auto hint = flag_like_hint()) hints.push_back(*hint);
}

void Diagnosis::describe_dimensions(Failure& failure) {
    const Read& scan = record_.dimensions;
    failure.section = MapPart::kDimensions;
    failure.line = scan.line_at_end();
    // If the scan began on an earlier line, or inside an overlong one, its start would point away
    // from the failing line, so the place where it stopped is used instead.
    failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
    failure.numbers = scan.result;
    failure.text = record_.skipped.text;
    whole_line(scan, record_.skipped, failure);
    if (auto hint = dimension_form_hint(failure)) failure.hints.push_back(*hint);
    if (auto hint = missing_header_hint()) failure.hints.push_back(*hint);
    if (auto hint = two_line_header_hint()) failure.hints.push_back(*hint);
    // Lone CRs are why a header runs on past 255 characters: said first.
    if (auto hint = lone_cr_hint(record_.header)) failure.hints.push_back(*hint);
    if (scan.after_piece)
        failure.hints.push_back({HintKind::kLineInPieces,
                                 "the header line is longer than 255 characters: the line "
                                 "read took 255 of them, and the rest was read as the "
                                 "dimension line"});
    // Where nothing else is why, the rows may show the numbers.
    if (failure.hints.empty())
        if (auto hint = dimensions_from_rows_hint(failure)) failure.hints.push_back(*hint);
    // The plain finding goes in last and always, after the likely causes. Adding it earlier would
    // make the test for an empty list above fail, and the rows would never be asked for the
    // numbers.
    const std::string found = shown(record_.skipped.visible());
    failure.hints.push_back(
        {HintKind::kNumberMissing,
         scan.result == 0
             ? say("the dimension line holds no number: the read found \"{}\" on line {} "
                   "where W should stand",
                   found, failure.line)
             : say("the dimension line holds W = {} but no row count: the read found \"{}\" "
                   "on line {} where H should stand",
                   record_.width, found, failure.line)});
}

// Accepts exactly two whole numbers with optional signs, parted by spaces or tabs, with blanks
// allowed around them. " +12\t-8 " passes; "12,8" and "128" fail for want of a blank between two
// numbers, and "12 8 hills" fails because text is left at the end. The two lambdas move the shared
// position at, so the order of the calls is the grammar.
bool Diagnosis::is_two_numbers(const std::string& text) {
    std::size_t at = 0;
    const auto blanks = [&] {
        const std::size_t from = at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        return at > from;
    };
    const auto number = [&] {
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > from;
    };
    blanks();
    if (!number() || !blanks() || !number()) return false;
    blanks();
    return at == text.size();
}

std::optional<Hint> Diagnosis::missing_header_hint() const {
    std::string text = record_.header.visible();
    // A UTF-8 mark stands before the first digit and would make the test for two numbers fail,
    // though the line looks right in an editor.
    if (begins_with_utf8_mark(text)) text.erase(0, kUtf8Mark.size());
    if (!is_two_numbers(text)) return std::nullopt;
    return Hint{HintKind::kMissingHeader,
                say("line 1 holds two numbers, as a dimension line does: the first line of "
                    "a map is a header line of any text, which is not read for numbers, so "
                    "the dimension line was looked for after it; put a header line (a title) "
                    "before line 1"),
                1, 1};
}

// Works from two reads of the flag line: the scan for the number, and the last read, which took
// the rest of the line. The hints go from special causes, a comment or an overlong line, to what
// was found, and end with the guess that this is really a row.
void Diagnosis::describe_flag(Failure& failure) {
    const Read& scan = record_.flag;
    const Read& rest = record_.last;
    failure.section = MapPart::kFlag;
    failure.layer = scan.layer;
    failure.line = scan.line_at_end();
    failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
    failure.numbers = scan.result;
    // scan.first has a meaning only if a number was read, so flag is left unset otherwise.
    if (scan.result >= 1) failure.flag = scan.first;
    failure.text = rest.text;
    // Must come before the hints: scanned and file_line are dereferenced below, and this call is
    // what fills them.
    whole_line(scan, rest, failure);
    const std::string layer = layer_name(scan.layer);
    if (looks_like_comment(rest.visible()))
        failure.hints.push_back(
            {HintKind::kCommentLine,
             say("line {} looks like a comment, but a map has no comment lines: it is read "
                 "for the flag of {}; take it out, or move its text to the header line or the "
                 "skipped line",
                 failure.line, layer),
             failure.line, 1});
    if (scan.after_piece)
        failure.hints.push_back(
            {HintKind::kLineInPieces,
             say("line {} is longer than 255 characters: the line read took 255 of them, "
                 "and the flag of {} was looked for in the rest",
                 scan.line(), layer)});
    const std::string& scanned = *failure.scanned;
    // For a line "-x" the scan takes the sign and the rest holds only "x". Quoting the rest alone,
    // as the next branch does, would hide the sign, so the whole line is shown here. The test for
    // empty guards back().
    if (scan.result == 0 && !scanned.empty() && (scanned.back() == '+' || scanned.back() == '-'))
        failure.hints.push_back(
            {HintKind::kNumberMissing,
             say("the flag line of {} holds no number: the read took the \"{}\" of \"{}\" "
                 "for the sign of one, and no digit follows it",
                 layer, std::string(1, scanned.back()), shown(*failure.file_line))});
    else if (scan.result == 0)
        failure.hints.push_back(
            {HintKind::kNumberMissing, say("the flag line of {} holds no number: the read found "
                                           "\"{}\"",
                                           layer, shown(rest.visible()))});
    else
        failure.hints.push_back({HintKind::kFlagValue,
                                 say("the flag of {} is {}: a flag is 1 (the layer's rows follow) "
                                     "or 0 (the layer is absent)",
                                     layer, scan.first)});
    // A scan that crossed no line end began where the flag line begins,
    // so the two reads took the line and its line end, which the bytes
    // they took show.
    const std::string& held = *failure.file_line;
    // A line ends in CR LF or in a single LF, and neither counts towards the row's length. The
    // size test keeps the start position passed to compare from going below zero.
    const uint64_t line_end =
        held.size() >= 2 && held.compare(held.size() - 2, 2, "\r\n") == 0 ? 2 : 1;
    // "2110\r\n" takes 6 bytes; less 2 for the line end that is 4, a row's length if W = 4. The
    // sum is compared with line_end before the subtraction because the values are unsigned and
    // would wrap, and W is tested as positive before its cast for the same reason.
    const uint64_t taken = scan.raw() + rest.raw();
    if (record_.width > 0 && starts_its_line(scan) && rest.ends_line() && taken > line_end &&
        taken - line_end == static_cast<uint64_t>(record_.width))
        failure.hints.push_back(
            {HintKind::kHeightTooSmall,
             say("the flag line of {} looks like a row of W = {} characters: the blocks "
                 "may hold more rows than H = {}",
                 layer, record_.width, record_.height)});
}

// The Diagnosis lives for this one call, and its findings reach the caller through report. result
// counts only if the record holds no failure.
void diagnose(const Record& record, int32_t result, Report& report) {
    Diagnosis(record, report).run(result);
}

}  // namespace explain
