// The verdict of a run, and for a failing map where it fails and the likely
// causes, from what the run recorded.
#include "explain/diagnose.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "checksum/TelmCkSum.h"
#include "explain/names.h"
#include "explain/text.h"
#include "rows/rows.h"

namespace explain {

namespace {

// Works on a finished run: it reads the record, never changes it, and fills the report. run()
// takes one of two ways: a recorded failure goes to describe_failure(), which picks a describe_
// method by message and collects hints; otherwise the warnings and the checksum are set. Helpers
// that return an optional Hint give nothing when their cause does not apply.
class Diagnosis {
  public:
    Diagnosis(const Record& record, Report& report) : record_(record), report_(report) {}

    // The verdict, and for a failing map where and why.
    void run(int32_t result) {
        // The recorded failure decides, not the result, because -1 can also be a genuine sum. The
        // return code is the low byte of -1, which is 255.
        if (record_.failure) {
            report_.message = message_of(*record_.failure);
            report_.return_code = 255;
            report_.failure = describe_failure();
            return;
        }
        // A failing map has its failure to fix first.
        odd_character_warnings();
        if (report_.wrapped) report_.warnings.push_back(wrap_warning());
        // Failures have left above, so -1 here is the sum itself. The report is left without a
        // pass or a checksum, since the tool prints none.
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
        // A process hands on only the low byte of its result: a checksum of 1000 returns 232, and
        // 511 returns 255, which the next test warns about.
        report_.return_code = result & 255;
        if (report_.return_code == 255)
            report_.warnings.push_back(
                {HintKind::kReturnCode255,
                 say("the checksum {} gives return code 255, which a failure gives too: a "
                     "script must look for the Checksum: line",
                     result)});
    }

  private:
    void odd_character_warnings() {
        for (const OddCharacter& odd : report_.odd_characters)
            report_.warnings.push_back(odd_character_warning(odd));
        if (report_.odd_characters_left_out)
            report_.warnings.push_back(
                {HintKind::kOddCharactersLeftOut,
                 say("the rows hold more than {} kinds of such characters: the others are not "
                     "told",
                     kMostOddCharacters)});
    }

    // The tests go from the narrow to the wide, and the hint starts as kTerrainOther for what none
    // of them claims. The text of the character must not be empty, since its first byte decides
    // the kind.
    static Hint odd_character_warning(const OddCharacter& odd) {
        const std::string where =
            say("{} stands {} in {} (first on line {}, column {})", character_name(odd.character),
                odd.count == 1 ? std::string("once") : say("{} times", odd.count),
                odd.part == MapPart::kTerrain ? "the hex terrain map" : "the rows of the layers",
                odd.line, odd.column);
        Hint hint = {HintKind::kTerrainOther, "", odd.line, odd.column};
        // Layer rows leave here: the tests below speak of terrain letters, which mean nothing in a
        // layer.
        if (odd.part == MapPart::kHexside) {
            hint.kind = HintKind::kHexsideControl;
            hint.text = say("{}: a control byte, which adds {} each; perhaps typed by mistake",
                            where, odd.adds_each);
            return hint;
        }
        // Unsigned, so that bytes from 0x80 up compare as large numbers and not as negative ones
        // where char is signed.
        const auto byte = static_cast<unsigned char>(odd.character[0]);
        const std::string not_letter = where + ": it is no terrain letter and adds 0";
        if (byte >= 'A' && byte <= 'Z') {
            // 'F' becomes 'f' by its distance from 'A'. If the small letter has a weight, the hint
            // names it and what it would have added; if it weighs 0 too, the hint only says that
            // terrain letters are lower case.
            const auto lower = static_cast<unsigned char>(byte - 'A' + 'a');
            const unsigned weight = rows::kTerrainWeights.of[lower];
            hint.kind = HintKind::kTerrainUpperCase;
            hint.text = weight == 0
                            ? not_letter + "; terrain letters are lower case"
                            : say("{}, where '{}' adds {}: terrain letters are lower "
                                  "case",
                                  not_letter, std::string(1, static_cast<char>(lower)), weight);
        } else if (byte == '\t') {
            // A tab is also below 0x20, so it is tested before the other control bytes, or it
            // would lose its own advice.
            hint.kind = HintKind::kTerrainControl;
            hint.text = not_letter + ", where a blank adds 1: perhaps typed for a blank";
        } else if (byte < 0x20 || byte == 0x7F) {
            hint.kind = HintKind::kTerrainControl;
            hint.text = not_letter;
        } else if (byte >= 0x80) {
            hint.kind = HintKind::kTerrainNonAscii;
            hint.text = not_letter;
        } else {
            hint.kind =
                byte >= '0' && byte <= '9' ? HintKind::kTerrainDigit : HintKind::kTerrainOther;
            hint.text = not_letter;
        }
        return hint;
    }

    // Names each block in whose course the sum wrapped, joined by commas, with the starting sum
    // told as "W + H". An exact sum of 4294967301, which is 2^32 + 5, is told as taken for 5.
    Hint wrap_warning() const {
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

    // A scan that crossed no line end, after a read that ended its line,
    // began at the start of the line it stopped in.
    static bool starts_its_line(const Read& scan) {
        return scan.begin.lines_ended == scan.end.lines_ended && !scan.after_piece;
    }

    // Reads data_end without a test, so call it only when at_mark() holds.
    Hint mark_hint() const {
        return {HintKind::kEndOfFileMark,
                say("an end-of-file mark (0x1A) at offset {} ends the data: DOS text ends there, "
                    "and nothing from the mark on is ever read",
                    *record_.data_end)};
    }

    static std::optional<Hint> lone_cr_hint(const Read& read) {
        const uint64_t lone = read.lone_crs();
        if (lone == 0) return std::nullopt;
        return Hint{HintKind::kLoneCr,
                    say("line {} holds {} that no line feed follows: DOS drops a CR that is read "
                        "and takes the byte after it, so lines that end in CR alone run together",
                        read.line(), count_of(lone, "CR", "CRs"))};
    }

    // The order of the hints is set here: a failed read comes first, then what the describe_
    // method finds. Text after the dimensions is put before both, as it shifts every block that
    // follows, and UTF-16 replaces the whole list.
    Failure describe_failure() {
        Failure failure;
        failure.data_end = record_.data_end;
        if (record_.read_failed)
            failure.hints.push_back({HintKind::kReadError,
                                     "a read of the file failed, so the map could not be read "
                                     "whole: the tool gives no checksum for it"});
        // The default takes the three messages for a row of the wrong length, which share one
        // description.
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
        // Relies on the order of MapPart: the blocks and the flag lines come after the skipped
        // line, and only they can suffer from a block start that has moved. A new part must be
        // placed with this comparison in mind.
        if (failure.section >= MapPart::kTerrain)
            if (auto hint = text_after_dimensions_hint())
                failure.hints.insert(failure.hints.begin(), *hint);
        // Every other hint would be about NULs that the file does not mean.
        if (auto hint = utf16_hint()) failure.hints = {*hint};
        return failure;
    }

    // Judges by the first bytes of the file alone. A byte order mark settles it; without one, the
    // pattern of NULs must. The rfind calls with position 0 test only whether the text begins with
    // the mark.
    std::optional<Hint> utf16_hint() const {
        const std::string& start = record_.file_start;
        std::string how;
        if (start.rfind("\xff\xfe", 0) == 0)
            how = "it begins with FF FE, the mark of little-endian UTF-16";
        else if (start.rfind("\xfe\xff", 0) == 0)
            how = "it begins with FE FF, the mark of big-endian UTF-16";
        else if (nul_every_other_byte(start))
            how = "a NUL stands in every other byte";
        else
            return std::nullopt;
        return Hint{HintKind::kUtf16,
                    "the file is UTF-16 text, as Notepad saves \"Unicode\": " + how +
                        ". The tool reads a byte a character, so it meets a NUL after every "
                        "letter; save the map as plain text (ANSI or ASCII)"};
    }

    // ASCII text in UTF-16: a NUL beside each byte that is not one.
    static bool nul_every_other_byte(const std::string& bytes) {
        const std::size_t pairs = bytes.size() / 2;
        if (pairs < 2) return false;
        std::size_t nul_first = 0;
        std::size_t nul_second = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // A pair counts only if exactly one of its bytes is NUL, so a run of NULs speaks for
            // neither byte order. An odd last byte is left out.
            nul_first += bytes[i] == '\0' && bytes[i + 1] != '\0';
            nul_second += bytes[i] != '\0' && bytes[i + 1] == '\0';
        }
        // Three quarters of the pairs must agree on one side, which leaves room for some
        // characters outside ASCII: of 8 pairs, 6 are enough (24 >= 24) and 5 are not (20 < 24).
        return std::max(nul_first, nul_second) * 4 >= pairs * 3;
    }

    // The scan of the dimension line stops at the first character after
    // the numbers that is not white space; if no line end came between,
    // the rest of the line was read as the skipped line.
    std::optional<Hint> text_after_dimensions_hint() const {
        const Read& scan = record_.dimensions;
        if (scan.result != 2) return std::nullopt;
        // For a line "20 10 abc" the scan takes "20 10 " and stops at the a. No line feed follows
        // the last digit in those bytes, so the hint applies. With "20 10" alone on its line the
        // line feed is among them, and there is nothing to tell.
        const std::size_t last_digit = scan.bytes.find_last_of("0123456789");
        if (last_digit == std::string::npos ||
            scan.bytes.find('\n', last_digit) != std::string::npos)
            return std::nullopt;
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

    // The line a scan stopped in, whole, from the bytes that the scan and
    // the line read after it took: and what the scan took of it.
    static void whole_line(const Read& scan, const Read& rest, Failure& failure) {
        // A scan passes over line ends as white space, so its bytes may begin with earlier lines.
        // If it took "\n\n7" and the line read took " x\n", then `scanned` is "7" and `file_line`
        // is "7 x\n".
        const std::size_t line_end = scan.bytes.rfind('\n');
        const std::string scanned =
            line_end == std::string::npos ? scan.bytes : scan.bytes.substr(line_end + 1);
        failure.scanned = scanned;
        failure.file_line = scanned + rest.bytes;
    }

    // The last read recorded is the one that met the end of the data, so it tells the part, the
    // layer and the place. Scans are handled first, then line reads that belong to no block, and
    // last the rows.
    void describe_end(Failure& failure) {
        const Read& read = record_.last;
        failure.section = read.section;
        failure.layer = read.layer;
        failure.line = read.line_at_end();
        failure.offset = read.end.offset;
        std::vector<Hint>& hints = failure.hints;
        if (at_mark()) hints.push_back(mark_hint());
        // A header line that ends in a lone CR runs on to the next LF and swallows the lines
        // between, so the data can run out before the first block for that reason.
        if (read.section == MapPart::kHeader || read.section == MapPart::kDimensions ||
            read.section == MapPart::kSkipped)
            if (auto hint = lone_cr_hint(record_.header)) hints.push_back(*hint);
        if (read.is_scan) {
            // -1 marks a scan that met the end before any number, apart from 0, which is a scan
            // stopped by other text.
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
        // The first three cases are line reads outside the blocks and return. Rows of any block go
        // on below, where the row fields are set.
        switch (read.section) {
            case MapPart::kHeader:
                // With a mark at the very start the file is not empty, and the mark hint has
                // already told the cause.
                if (!at_mark()) hints.push_back({HintKind::kFileEndsEarly, "the file is empty"});
                return;
            case MapPart::kSkipped:
                hints.push_back({HintKind::kFileEndsEarly,
                                 "the data end after the dimension line: the skipped line and "
                                 "every block are missing"});
                return;
            case MapPart::kRestOfFlagLine:
                // A line read fails here only if nothing at all follows the flag's digits; a lone
                // line end would have been enough for it to succeed.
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
        // Rows count from 0, so the index of the missing row is also the number of rows read
        // before it: when row 3 is missing, the data end after 3 rows.
        failure.row = read.row;
        hints.push_back({HintKind::kFileEndsInBlock,
                         say("the data end after {} of the H = {} rows of {}", read.row,
                             record_.height, section_name(read.section, read.layer))});
        if (auto hint = flag_like_hint()) hints.push_back(*hint);
    }

    // Where W is 1, flag lines pass as rows when H is too large, and the
    // data end early instead.
    std::optional<Hint> flag_like_hint() const {
        if (!record_.flag_like_row) return std::nullopt;
        return Hint{HintKind::kHeightTooLarge,
                    say("row {} of {} looks like a flag line: the blocks may hold fewer rows "
                        "than H = {}",
                        record_.flag_like_row->row + 1,
                        section_name(record_.flag_like_row->section, record_.flag_like_row->layer),
                        record_.height)};
    }

    // The run judges the numbers only after the skipped line has been read, so both reads are on
    // record. What that second read took is the text at which the scan stopped, or what follows
    // it.
    void describe_dimensions(Failure& failure) {
        const Read& scan = record_.dimensions;
        failure.section = MapPart::kDimensions;
        failure.line = scan.line_at_end();
        // If the scan began at the start of its line, the place told is that start. Otherwise the
        // start is not known from the scan, and the place where it stopped is told.
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        failure.text = record_.skipped.text;
        whole_line(scan, record_.skipped, failure);
        if (auto hint = missing_header_hint()) failure.hints.push_back(*hint);
        if (scan.after_piece)
            failure.hints.push_back({HintKind::kLineInPieces,
                                     "the header line is longer than 255 characters: the line "
                                     "read took 255 of them, and the rest was read as the "
                                     "dimension line"});
        if (auto hint = lone_cr_hint(record_.header)) failure.hints.push_back(*hint);
        const std::string found = shown(record_.skipped.visible());
        // The result can only be 0 or 1 here: two numbers are accepted, and the end of the data
        // has a message of its own. For "20 x" the scan stores W = 20, and the hint quotes "x" as
        // what stands in the place of H.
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

    // Blanks, a number, blanks, a number, blanks: a number an optional sign
    // and digits.
    static bool is_two_numbers(const std::string& text) {
        // The two lambdas share this position and move it on, so the order of their calls below is
        // the pattern itself. " +20\t-5 " fits; "2010" fails for want of a blank between two
        // numbers, and "20 10 x" because the position does not reach the end.
        std::size_t at = 0;
        const auto blanks = [&] {
            const std::size_t from = at;
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
            return at > from;
        };
        const auto number = [&] {
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            // Taken after the sign, so a sign with no digit behind it is no number.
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

    // Line 1 holds the two numbers: the header line is missing, so the
    // dimension line was looked for on the line after it.
    std::optional<Hint> missing_header_hint() const {
        std::string text = record_.header.visible();
        // The three bytes of a UTF-8 byte order mark may stand before the first digit; left in,
        // they would hide the two numbers.
        if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
        if (!is_two_numbers(text)) return std::nullopt;
        return Hint{HintKind::kMissingHeader,
                    say("line 1 holds two numbers, as a dimension line does: the first line of "
                        "a map is a header line of any text, which is not read for numbers, so "
                        "the dimension line was looked for after it; put a header line (a title) "
                        "before line 1"),
                    1, 1};
    }

    void describe_flag(Failure& failure) {
        const Read& scan = record_.flag;
        // The flag is judged only after the rest of its line has been read, so the last read is
        // that rest.
        const Read& rest = record_.last;
        failure.section = MapPart::kFlag;
        failure.layer = scan.layer;
        failure.line = scan.line_at_end();
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        // When a scan finds no number, its destination keeps the value of the layer before, so the
        // value is reported only if one was stored.
        if (scan.result >= 1) failure.flag = scan.first;
        failure.text = rest.text;
        // Sets `scanned` and `file_line`, which the code below reads without a test, so this call
        // must stay before it.
        whole_line(scan, rest, failure);
        const std::string layer = layer_name(scan.layer);
        if (scan.after_piece)
            failure.hints.push_back(
                {HintKind::kLineInPieces,
                 say("line {} is longer than 255 characters: the line read took 255 of them, "
                     "and the flag of {} was looked for in the rest",
                     scan.line(), layer)});
        const std::string& scanned = *failure.scanned;
        // A scan for a number takes a sign before it looks for digits. For a line "-x" it has
        // taken the "-" and the line read got only "x", so the hint quotes the whole line rather
        // than the rest.
        if (scan.result == 0 && !scanned.empty() &&
            (scanned.back() == '+' || scanned.back() == '-'))
            failure.hints.push_back(
                {HintKind::kNumberMissing,
                 say("the flag line of {} holds no number: the read took the \"{}\" of \"{}\" "
                     "for the sign of one, and no digit follows it",
                     layer, std::string(1, scanned.back()), shown(*failure.file_line))});
        else if (scan.result == 0)
            failure.hints.push_back({HintKind::kNumberMissing,
                                     say("the flag line of {} holds no number: the read found "
                                         "\"{}\"",
                                         layer, shown(rest.visible()))});
        else
            failure.hints.push_back(
                {HintKind::kFlagValue,
                 say("the flag of {} is {}: a flag is 1 (the layer's rows follow) "
                     "or 0 (the layer is absent)",
                     layer, scan.first)});
        // A scan that crossed no line end began where the flag line begins,
        // so the two reads took the line and its line end, which the bytes
        // they took show.
        const std::string& held = *failure.file_line;
        const uint64_t line_end =
            held.size() >= 2 && held.compare(held.size() - 2, 2, "\r\n") == 0 ? 2 : 1;
        const uint64_t taken = scan.raw() + rest.raw();
        if (record_.width > 0 && starts_its_line(scan) && rest.ends_line() && taken > line_end &&
            taken - line_end == static_cast<uint64_t>(record_.width))
            failure.hints.push_back(
                {HintKind::kHeightTooSmall,
                 say("the flag line of {} looks like a row of W = {} characters: the blocks "
                     "may hold more rows than H = {}",
                     layer, record_.width, record_.height)});
    }

    // The row that failed is the last read. Unlike the other failures, its place is where the read
    // began, so that the report points at the start of the row.
    void describe_row(Failure& failure) {
        const Read& read = record_.last;
        failure.section = read.section;
        failure.layer = read.layer;
        failure.has_row = true;
        failure.row = read.row;
        failure.line = read.line();
        failure.offset = read.begin.offset;
        // Both lengths count the line feed: with W = 20 a good row has 21.
        failure.expected_length = row_length();
        failure.found_length = static_cast<uint32_t>(read.text.size());
        failure.text = read.text;
        failure.nul = read.has_nul();
        if (read.section == MapPart::kTerrain) report_.failing_terrain_row = read.visible();
        row_hints(read, failure);
    }

    static constexpr const char* kWhiteSpace = " \t\v\f";

    // "2 blanks", "1 tab", "1 blank and 1 tab".
    static std::string white_space_names(const std::string& white) {
        struct Kind {
            char c;
            const char* one;
            const char* many;
        };
        // The order of this table is the order of the names, whatever the order in the row: blank,
        // tab, blank gives "2 blanks and 1 tab".
        constexpr Kind kKinds[] = {{' ', "blank", "blanks"},
                                   {'\t', "tab", "tabs"},
                                   {'\v', "vertical tab", "vertical tabs"},
                                   {'\f', "form feed", "form feeds"}};
        std::string names;
        for (const Kind& kind : kKinds) {
            const auto count =
                static_cast<uint64_t>(std::count(white.begin(), white.end(), kind.c));
            if (count == 0) continue;
            names += (names.empty() ? "" : " and ") + count_of(count, kind.one, kind.many);
        }
        return names;
    }

    // Characters of more than one byte make a row look shorter than the
    // tool, which counts bytes, finds it.
    static std::optional<Hint> non_ascii_hint(const std::string& visible, uint64_t width,
                                              bool& explained) {
        std::string names;
        uint64_t characters = 0;
        std::size_t named = 0;
        bool any = false;
        // Steps through whole characters, while the tool counts bytes. A byte that starts no valid
        // UTF-8 sequence counts as one character, so the loop always moves on.
        for (std::size_t i = 0; i < visible.size(); ++characters) {
            std::size_t length = utf8_length(visible, i);
            if (length == 0) length = 1;
            if (static_cast<unsigned char>(visible[i]) >= 0x80) {
                any = true;
                // Only the first three are named, but all are counted: five give three names and
                // "and 2 more".
                if (named++ < 3)
                    names +=
                        (names.empty() ? "" : ", ") + character_name(visible.substr(i, length));
            }
            i += length;
        }
        if (!any) return std::nullopt;
        if (named > 3) names += say(" and {} more", named - 3);
        const std::string found =
            say("the row holds {} that {} not ASCII: {}",
                count_of(named, "character", "characters"), named == 1 ? "is" : "are", names);
        // This accounts for the failure only if the characters come to W and the bytes do not:
        // with W = 20, 19 ASCII letters and one letter of two bytes show as 20 characters but take
        // 21 bytes. Otherwise `explained` stays as it was, and the caller goes on to other causes.
        if (characters == width && visible.size() != width) {
            explained = true;
            return Hint{HintKind::kNonAscii,
                        say("{}. An editor shows the row as {}, but it takes {}, and the tool "
                            "counts bytes: this is why the row is too long; use ASCII "
                            "characters only",
                            found, count_of(characters, "character", "characters"),
                            count_of(visible.size(), "byte", "bytes"))};
        }
        return Hint{HintKind::kNonAscii, say("{}; the tool counts bytes, and the row takes {}",
                                             found, count_of(visible.size(), "byte", "bytes"))};
    }

    std::string blank_line_text(const Read& read) const {
        const std::string block = section_name(read.section, read.layer);
        // Only a blank line read as row 1 stands at a border, so the texts below can name the
        // lines on both sides of it. Inside a block the row number is told instead.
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

    // Goes from causes in W, which end the search, to causes in the row. `explained` is set once a
    // cause accounts for the wrong length, and the later guesses, down to the plain comparison
    // with W, are made only while it is false. The tests for a shifted or too long block at the
    // end do not depend on it.
    void row_hints(const Read& read, Failure& failure) const {
        std::vector<Hint>& hints = failure.hints;
        if (record_.width > rows::kMaxRowWidth) {
            hints.push_back({HintKind::kWidthTooLarge,
                             say("W = {} is more than 254: a line read takes 255 characters with "
                                 "the line end, so no row can pass",
                                 record_.width)});
            return;
        }
        // Must return before W is cast to an unsigned number below, where a negative one would
        // become huge. With W = -1 the expected length is 0, which only a row that starts with a
        // NUL has.
        if (record_.width < 0) {
            hints.push_back({HintKind::kWidthNegative,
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
            hints.push_back({HintKind::kLineInPieces,
                             say("line {} is longer than 255 characters: a line read takes 255 "
                                 "at most, so the read before took the first 255 as a row, and "
                                 "this row is the rest of that line",
                                 read.line())});
            explained = true;
        }
        // Both this hint and the one before can apply: a middle piece of a very long line follows
        // one piece and is followed by another.
        if (read.is_piece()) {
            hints.push_back({HintKind::kRowTooWide,
                             say("line {} holds more than 254 characters before its line end: a "
                                 "line read takes 255 at most, so a row holds 254 at most and "
                                 "this line comes in pieces",
                                 read.line())});
            explained = true;
        }
        // The rest of a line cut in pieces is no blank line of its own.
        if (text == "\n" && !read.after_piece) {
            hints.push_back({HintKind::kBlankLine, blank_line_text(read)});
            explained = true;
        } else if (ends && text.size() >= 2 && text[text.size() - 2] == '\r') {
            // Only the CR directly before the LF belongs to the line end, so the other one is
            // counted and makes the row one character longer than it looks.
            hints.push_back({HintKind::kCrCrLf,
                             "the line ends in CR CR LF: the first CR is dropped, and the second "
                             "stays as a character of the row"});
            explained = true;
        }
        if (failure.nul) {
            hints.push_back(
                {HintKind::kNul, say("a NUL after {} ends the row early: the row is "
                                     "measured up to it, though the line goes on",
                                     count_of(text.size(), "character", "characters"))});
            explained = true;
        } else if (!ends && !read.is_piece()) {
            // Neither a line end, nor a NUL, nor a full buffer stopped the read, so the data ended
            // inside this row. The three branches tell why: the mark, a CR that was dropped, or
            // simply no line end.
            if (at_mark()) {
                hints.push_back(mark_hint());
                explained = true;
            } else if (read.lone_crs() > 0) {
                hints.push_back(
                    {HintKind::kNulOrCr, say("{} at the end of the data {} not show: a CR "
                                             "that is read is dropped",
                                             count_of(read.lone_crs(), "CR", "CRs"),
                                             read.lone_crs() == 1 ? "does" : "do")});
                explained = true;
            } else {
                hints.push_back({HintKind::kMissingLineEnd,
                                 "the last line has no line end: every row needs one, the last "
                                 "row of the last layer included"});
                // A missing line end is the whole cause only if the row holds its W characters. If
                // it does not, the comparison of lengths below is told as well.
                explained = visible.size() == width;
            }
        }
        if (ends) {
            if (auto hint = lone_cr_hint(read)) {
                hints.push_back(*hint);
                explained = true;
            }
        }
        // The search starts at W, so only what lies beyond the expected width must be white space:
        // with W = 20, a row of 22 characters that ends in two blanks is told as "2 blanks after
        // its 20 characters".
        if (!explained && ends && visible.size() > width &&
            visible.find_first_not_of(kWhiteSpace, width) == std::string::npos) {
            hints.push_back({HintKind::kTrailingBlank,
                             say("the row ends in {} after its {}: white space at the end of a "
                                 "row makes it too long, and an editor does not show it",
                                 white_space_names(visible.substr(width)),
                                 count_of(width, "character", "characters"))});
            explained = true;
        }
        if (!explained && ends) {
            if (auto hint = non_ascii_hint(visible, width, explained)) hints.push_back(*hint);
        }
        // Tried only on the first row of the map, where swapped numbers show at once: with W = 10
        // and H = 20 given, a first row of 20 characters fits H instead of W.
        if (!explained && ends && read.section == MapPart::kTerrain && read.row == 0 &&
            record_.height != record_.width && record_.height > 0 &&
            visible.size() == static_cast<uint64_t>(record_.height)) {
            hints.push_back(
                {HintKind::kWidthHeightSwapped,
                 say("the row holds {}, as many as H = {}, where W = {} are expected: W and H "
                     "may be swapped; the dimension line gives W, the characters of a row, "
                     "first, then H, the rows of a block",
                     count_of(visible.size(), "character", "characters"), record_.height,
                     record_.width)});
            explained = true;
        }
        // The fallback when no cause was found. The smaller number is taken from the larger, since
        // both are unsigned.
        if (!explained && visible.size() != width) {
            const bool longer = visible.size() > width;
            const uint64_t by = longer ? visible.size() - width : width - visible.size();
            hints.push_back({longer ? HintKind::kRowLonger : HintKind::kRowShorter,
                             say("the row holds {}, {} {} than W = {}",
                                 count_of(visible.size(), "character", "characters"), by,
                                 longer ? "more" : "fewer", record_.width)});
        }
        // From here on the failing row looks like a flag line, so the question is why a block
        // still wanted a row there: it began one line late, or H is too large.
        if (!looks_like_flag_line(text)) return;
        // If the skipped line would itself pass as a row, it probably was the first one. With H =
        // 10 the terrain block then takes rows 2 to 10 and the first elevation row, and the
        // elevation block meets the first flag line as its tenth row.
        const bool skipped_like_row = record_.skipped.delivered && record_.skipped.ends_line() &&
                                      record_.skipped.text.size() == row_length();
        if (skipped_like_row) {
            // One of the line ends that the scan passed belongs to the dimension line itself; a
            // second one means that it also passed over a blank line.
            const bool blank_lines_after =
                record_.dimensions.end.lines_ended - record_.dimensions.begin.lines_ended >= 2;
            hints.push_back(
                blank_lines_after
                    ? Hint{HintKind::kEmptySkippedLine,
                           say("the line read as the skipped line (line {}) looks like a row: if "
                               "the skipped line is empty, the read of the dimension line passes "
                               "over it (it skips blank lines after the numbers), so the first "
                               "row was read as the skipped line and every block begins one "
                               "line late",
                               record_.skipped.line())}
                    : Hint{HintKind::kMissingSkippedLine,
                           say("the line read as the skipped line (line {}) looks like a row: "
                               "without a skipped line the first row is read as it, and every "
                               "block begins one line late",
                               record_.skipped.line())});
            return;
        }
        // With blocks of 8 rows and H = 10, the terrain block takes 2 elevation rows, and the
        // elevation block finds the 6 that are left and then the flag line.
        hints.push_back({HintKind::kHeightTooLarge,
                         say("this line looks like a flag line: the blocks may hold fewer rows "
                             "than H = {}",
                             record_.height)});
    }

    // The same unsigned sum as in read_block(), so that the report and the run agree for every W:
    // -1 wraps to 0.
    uint32_t row_length() const { return static_cast<uint32_t>(record_.width) + 1u; }

    // An end of the data on record is not enough, as it need not come from a mark; both are needed
    // before mark_hint() may be used.
    bool at_mark() const { return record_.data_end && record_.ended_at_mark; }

    // References, not copies: the record and the report must outlive the object, which lives for a
    // single call of diagnose().
    const Record& record_;
    Report& report_;
};

}  // namespace

// `report` must already hold what the run added up, such as the blocks, the exact sum, `wrapped`
// and the odd characters, because the warnings are built from them. `result` counts only when the
// record holds no failure.
void diagnose(const Record& record, int32_t result, Report& report) {
    Diagnosis(record, report).run(result);
}

}  // namespace explain
