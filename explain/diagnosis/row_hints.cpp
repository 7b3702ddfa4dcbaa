// The hints on a failing row: what a map maker sees in it and what the
// tool counted, from the facts its line read told.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/diagnosis.h"
#include "explain/diagnosis/slips.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "rows/rows.h"

namespace explain {

// Copies the facts of the last read into the failure and then asks for its hints. The hints come
// last because row_hints reads the NUL flag from the failure rather than from the read.
void Diagnosis::describe_row(Failure& failure) {
    const Read& read = record_.last;
    failure.section = read.section;
    failure.layer = read.layer;
    failure.has_row = true;
    failure.row = read.row;
    failure.line = read.line();
    // Lines count from 1, so 0 is free to mean that the block has no first line on record; the
    // failing row is then taken as its first.
    failure.block_first_line =
        record_.block_first_line != 0 ? record_.block_first_line : failure.line;
    failure.offset = read.begin.offset;
    // Both lengths count the line end: for W = 12 the expected length is 13. trimmed_rows_hints
    // relies on this when it takes 1 off each of them.
    failure.expected_length = row_length();
    failure.found_length = static_cast<uint32_t>(read.text.size());
    failure.text = read.text;
    failure.nul = read.has_nul();
    row_hints(read, failure);
}

// Counts the characters by kind and names them in the order of the table, not of the row: a tab
// between two blanks is told as two blanks and one tab. Characters outside the table are passed
// over, and an empty string gives an empty answer.
std::string Diagnosis::white_space_names(const std::string& white) {
    struct Kind {
        char c;
        const char* one;
        const char* many;
    };
    constexpr Kind kKinds[] = {{' ', "blank", "blanks"},
                               {'\t', "tab", "tabs"},
                               {'\v', "vertical tab", "vertical tabs"},
                               {'\f', "form feed", "form feeds"}};
    std::string names;
    for (const Kind& kind : kKinds) {
        const auto count = static_cast<uint64_t>(std::count(white.begin(), white.end(), kind.c));
        if (count == 0) continue;
        names += (names.empty() ? "" : " and ") + count_of(count, kind.one, kind.many);
    }
    return names;
}

namespace {

// Characters that an editor shows as nothing: zero-width spaces and joiners,
// the word joiner, a byte-order mark inside a line, a soft hyphen.
bool shows_as_nothing(std::string_view character) {
    // U+200B, U+200C, U+200D, U+2060, U+FEFF, U+00AD in UTF-8.
    constexpr std::string_view kInvisible[] = {"\xe2\x80\x8b", "\xe2\x80\x8c", "\xe2\x80\x8d",
                                               "\xe2\x81\xa0", "\xef\xbb\xbf", "\xc2\xad"};
    return std::find(std::begin(kInvisible), std::end(kInvisible), character) !=
           std::end(kInvisible);
}

}  // namespace

// The walk goes byte by byte and stops at the first byte where a character of two bytes or more
// begins. A single high byte that begins no such character does not count.
bool Diagnosis::holds_multibyte_character(const std::string& visible) {
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (utf8_length(visible, i) > 1) return true;
    return false;
}

// Walks the row by characters instead of bytes and gives no hint if all of it is ASCII.
// `explained` is set just where the bytes account for the failure, and is otherwise left as the
// caller had it. With W = 10, nine letters and one two-byte character look like 10 characters but
// take 11 bytes, so the row is explained.
std::optional<Hint> Diagnosis::non_ascii_hint(const std::string& visible, uint64_t width,
                                              bool& explained) {
    std::string names;
    // As an editor shows them: a character that shows as nothing is not
    // counted.
    uint64_t characters = 0;
    std::size_t named = 0;
    bool any = false;
    for (std::size_t i = 0; i < visible.size();) {
        std::size_t length = utf8_length(visible, i);
        // A length of 0 means that no UTF-8 character begins here. Such a byte is taken alone;
        // without this the loop would never move on.
        if (length == 0) length = 1;
        const std::string character = visible.substr(i, length);
        const bool invisible = shows_as_nothing(character);
        if (!invisible) ++characters;
        if (static_cast<unsigned char>(visible[i]) >= 0x80) {
            any = true;
            // Three characters are named at most, while `named` goes on counting. A row with five
            // gives three names and then "and 2 more".
            if (named++ < 3)
                names += (names.empty() ? "" : ", ") + character_name(character) +
                         (invisible ? ", which an editor shows as nothing" : "");
        }
        i += length;
    }
    if (!any) return std::nullopt;
    if (named > 3) names += say(" and {} more", named - 3);
    const std::string found =
        say("the row holds {} that {} not ASCII: {}", count_of(named, "character", "characters"),
            named == 1 ? "is" : "are", names);
    // The second test matters where single high bytes each count as one character: bytes and
    // characters then agree with W, so the encoding is not what made the row fail.
    if (characters == width && visible.size() != width) {
        explained = true;
        return Hint{HintKind::kNonAscii,
                    say("{}. An editor shows the row as {}, but it takes {}, and the tool "
                        "counts bytes: this is why the row is too long; use ASCII "
                        "characters only",
                        found, count_of(characters, "character", "characters"),
                        count_of(visible.size(), "byte", "bytes"))};
    }
    return Hint{HintKind::kNonAscii, say("{}; the tool counts bytes, and the row takes {}", found,
                                         count_of(visible.size(), "byte", "bytes"))};
}

// Row 1 gets its own wording because the blank line then stands between the block and what comes
// before it, which differs by block. From row 2 on it is enough to say that it stands inside.
std::string Diagnosis::blank_line_text(const Read& read) const {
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

// Adds hints in order from what cut or changed the line to what its bare length shows. `explained`
// records that a cause was found, and the later guesses about length are skipped once it is set.
// The flag-line part at the end runs in either case, because a row with a known cause may still
// show that the blocks are out of step.
void Diagnosis::row_hints(const Read& read, Failure& failure) const {
    std::vector<Hint>& hints = failure.hints;
    // A W of 254 needs 255 characters with the line end, which one read can just deliver; 255
    // would need 256. Since the fault lies in W, hints on this row's own length would mislead,
    // hence the return.
    if (record_.width > rows::kMaxRowWidth) {
        hints.push_back({HintKind::kWidthTooLarge,
                         say("W = {} is more than 254: a line read takes 255 characters with "
                             "the line end, so no row can pass",
                             record_.width)});
        return;
    }
    if (record_.width < 0) {
        // With W = -1 the expected length, W + 1, is 0, which an empty text meets, and a NUL at
        // the start of the line gives one. Lower values match no length.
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
    // The cast to unsigned holds its value because negative widths have returned above.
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
    if (read.is_piece()) {
        hints.push_back({HintKind::kRowTooWide,
                         say("line {} holds more than 254 characters before its line end: a "
                             "line read takes 255 at most, so a row holds 254 at most and "
                             "this line comes in pieces",
                             read.line())});
        explained = true;
    }
    // A comment is the cause of whatever its length makes of it.
    if (auto hint = comment_line_hint(read)) {
        hints.push_back(*hint);
        explained = true;
    }
    // The rest of a line cut in pieces is no blank line of its own.
    if (auto hint = trimmed_blanks_hint(read)) {
        hints.push_back(*hint);
        explained = true;
    } else if (text == "\n" && !read.after_piece) {
        hints.push_back({HintKind::kBlankLine, blank_line_text(read)});
        explained = true;
    } else if (ends && text.size() >= 2 && text[text.size() - 2] == '\r') {
        hints.push_back({HintKind::kCrCrLf,
                         "the line ends in CR CR LF: the first CR is dropped, and the second "
                         "stays as a character of the row"});
        explained = true;
    }
    // The NUL comes before the tests for a missing line end: a text cut at a NUL has no line feed
    // either, and would be taken for the end of the file.
    if (failure.nul) {
        hints.push_back({HintKind::kNul, say("a NUL after {} ends the row early: the row is "
                                             "measured up to it, though the line goes on",
                                             count_of(text.size(), "character", "characters"))});
        explained = true;
    } else if (!ends && !read.is_piece()) {
        // An end-of-file mark is looked for first, then dropped CRs; a missing line end is what
        // remains when neither accounts for the stop.
        if (at_mark()) {
            hints.push_back(mark_hint());
            explained = true;
        } else if (read.lone_crs() > 0) {
            hints.push_back({HintKind::kNulOrCr, say("{} at the end of the data {} not show: a CR "
                                                     "that is read is dropped",
                                                     count_of(read.lone_crs(), "CR", "CRs"),
                                                     read.lone_crs() == 1 ? "does" : "do")});
            explained = true;
        } else {
            // Only the map's last row may be the last line: before it, the
            // file is cut short, and a line end alone does not mend it.
            const bool last_row = read.section == MapPart::kHexside && read.layer == 9 &&
                                  read.row + 1 == static_cast<uint32_t>(record_.height);
            if (!last_row) hints.push_back(cut_short_hint(read));
            hints.push_back({HintKind::kMissingLineEnd,
                             "the last line has no line end: every row needs one, the last "
                             "row of the last layer included"});
            // The missing line end is the whole fault only if the characters already number W.
            // With W = 10, a last line of 10 characters is settled here, while one of 8 goes on to
            // be told as 2 too few as well.
            explained = visible.size() == width;
        }
    }
    if (ends) {
        if (auto hint = lone_cr_hint(read)) {
            hints.push_back(*hint);
            explained = true;
        }
    }
    // A character of two bytes or more before blanks is taken for trailing
    // blanks by a byte count: removing the blanks would keep the character
    // and remove hexagons. So it is told first, and the blanks only where
    // it does not explain the row (a byte of 128 and above alone counts as
    // one character, as the tool counts it).
    bool non_ascii_told = false;
    if (!explained && ends && holds_multibyte_character(visible)) {
        if (auto hint = non_ascii_hint(visible, width, explained)) hints.push_back(*hint);
        non_ascii_told = true;
    }
    // The size test guards the search that starts at position W. The row is of this kind if all
    // that stands from there on is white space: with W = 10, a row of 12 whose last two are blanks
    // has its 10 characters and a tail of 2.
    if (!explained && ends && visible.size() > width &&
        visible.find_first_not_of(kWhiteSpace, width) == std::string::npos) {
        // The one blank may be a letter typed too many elsewhere: so said.
        const std::string guess = blank_may_be_insert_slip(visible, width, read.section)
                                      ? std::string(" (a guess, ") + kInsertSlip + ")"
                                      : std::string();
        hints.push_back({HintKind::kTrailingBlank,
                         say("the row ends in {} after its {}: white space at the end of a "
                             "row makes it too long, and an editor does not show it{}",
                             white_space_names(visible.substr(width)),
                             count_of(width, "character", "characters"), guess)});
        explained = true;
    }
    // The non-ASCII hint may have been given above without explaining the row; the flag keeps it
    // from being told twice.
    if (!explained && ends && !non_ascii_told) {
        if (auto hint = non_ascii_hint(visible, width, explained)) hints.push_back(*hint);
    }
    // Only the first terrain row can point to a swap, since a later one is reached after a row has
    // passed with this W. With W = 12 and H = 10, a first row of 10 characters fits H and so
    // suggests that the two changed places.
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
    // The fallback where no cause was found: it states just the difference. The smaller size is
    // taken from the larger because both are unsigned.
    if (!explained && visible.size() != width) {
        const bool longer = visible.size() > width;
        const uint64_t by = longer ? visible.size() - width : width - visible.size();
        hints.push_back({longer ? HintKind::kRowLonger : HintKind::kRowShorter,
                         say("the row holds {}, {} {} than W = {}",
                             count_of(visible.size(), "character", "characters"), by,
                             longer ? "more" : "fewer", record_.width)});
    }
    // A line that goes on after a NUL looks like a flag line only as cut.
    if (!looks_like_flag_line(text) || read.has_nul()) return;
    // The blanks that the scan passed over on the skipped line's line are
    // part of what stands there: a first row may begin with a blank.
    const std::string& scanned = record_.dimensions.bytes;
    const std::size_t scanned_line_end = scanned.rfind('\n');
    // Counts the bytes that the scan took on the line where the skipped read then began. If it
    // passed two blanks there, a row of W = 10 leaves 8 characters and the line end to that read:
    // 2 + 9 is 11, the full row length.
    const std::size_t leading =
        scanned_line_end == std::string::npos ? 0 : scanned.size() - scanned_line_end - 1;
    const bool skipped_like_row = record_.skipped.delivered && record_.skipped.ends_line() &&
                                  leading + record_.skipped.text.size() == row_length();
    // A skipped line exactly as long as a row suggests that the blocks were read one line late, so
    // a flag line turns up where a row should be.
    if (skipped_like_row) {
        // One line end belongs to the dimension line itself. Two or more mean that the scan also
        // passed over a line with nothing but white space on it.
        const bool blank_lines_after =
            record_.dimensions.end.lines_ended - record_.dimensions.begin.lines_ended >= 2;
        // The line passed over last, right before the skipped line's: where
        // it holds W blanks, it may be a first row of blanks.
        std::string passed;
        if (blank_lines_after && scanned_line_end != std::string::npos) {
            // Looks for the line feed before the last one, so that the text between the two is the
            // line passed over. Two line ends in the scan put the last one at index 1 or later, so
            // taking 1 off does not wrap.
            const std::size_t before = scanned.rfind('\n', scanned_line_end - 1);
            if (before != std::string::npos)
                passed = scanned.substr(before + 1, scanned_line_end - before - 1);
            // The CR of a CR LF line end is taken off, as it would make a line of W blanks look
            // one character too long.
            if (!passed.empty() && passed.back() == '\r') passed.pop_back();
        }
        const uint64_t passed_line = record_.skipped.line() - 1;
        // The test for a W above 0 is needed because an empty line would otherwise equal a row of
        // no characters and be told as a row of blanks.
        if (record_.width > 0 && passed.size() == width &&
            passed.find_first_not_of(' ') == std::string::npos) {
            hints.insert(
                hints.begin(),
                {HintKind::kMissingSkippedLine,
                 say("line {} holds W = {} blanks, as a first row of blanks does, and "
                     "line {}, read as the skipped line, looks like a row: without a "
                     "skipped line, the read of the dimension line passes over a row "
                     "of blanks (it skips white space after the numbers), and every "
                     "block begins one line late; put a skipped line before line {} "
                     "(or, if line {} is the skipped line left blank, write text on it)",
                     passed_line, record_.width, record_.skipped.line(), passed_line, passed_line),
                 passed_line, 1});
            // The return keeps the milder guess about an empty skipped line from being told beside
            // this one.
            return;
        }
        // The cause of the shift comes before what it made of this row.
        hints.insert(
            hints.begin(),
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
    // The first row of a layer that looks like a flag line: the flag
    // before it should have said the layer is absent.
    if (read.section == MapPart::kHexside && read.row == 0) {
        // The flag's scan stopped on the line of its number, so its end gives the flag line even
        // where blank lines came before it.
        const uint64_t flag_line = record_.flag.line_at_end();
        hints.insert(hints.begin(),
                     {HintKind::kFlagValue,
                      say("this line looks like a flag line: if {} has no rows, its flag "
                          "on line {} should read 0, as a flag of 1 takes the H = {} rows "
                          "after it",
                          layer_name(read.layer), flag_line, record_.height),
                      flag_line, 0});
        return;
    }
    // For example, blocks of 10 rows read with H = 12: the terrain takes the first 2 elevation
    // rows, the elevation map takes the other 8, and the first flag line is then read as its row
    // 9.
    hints.push_back({HintKind::kHeightTooLarge,
                     say("this line looks like a flag line: the blocks may hold fewer rows "
                         "than H = {}",
                         record_.height)});
}

// Looks at the first failure and the further ones together, for a pattern that no single row can
// show. It changes the hints only if there are at least two failures and all of them fit. It
// judges a row by its first hint, so a hint put in front of the others beforehand would hide the
// pattern.
void Diagnosis::trimmed_rows_hints() {
    if (!report_.failure) return;
    std::vector<Failure*> failures = {&*report_.failure};
    for (FurtherFailure& further : report_.more_failures) {
        // One failure marked as a shift ends the whole guess, even if the others look trimmed.
        if (further.shift) return;
        failures.push_back(&further.failure);
    }
    // A row that an editor trimmed: shorter than W, ended by its line end,
    // and no white space left at its end; an emptied row is told as such.
    uint64_t emptied = 0;
    const auto trimmed = [&](const Failure& failure) {
        // The optional fields are tested before they are read below, and a row without its line
        // feed is ruled out.
        if (failure.hints.empty() || !failure.text || !failure.expected_length ||
            !failure.found_length || failure.text->empty() || failure.text->back() != '\n')
            return false;
        // Counts the row and accepts it in one expression. The count is used just when all rows
        // fit, so it does not matter that the check stops at the first row that does not.
        if (failure.hints[0].kind == HintKind::kTrimmedBlanks) return ++emptied, true;
        const std::string& text = *failure.text;
        // The size test makes the look at the character before the line feed valid. A blank or tab
        // still standing there speaks against an editor that trims.
        return failure.hints[0].kind == HintKind::kRowShorter && text.size() >= 2 &&
               text[text.size() - 2] != ' ' && text[text.size() - 2] != '\t';
    };
    if (failures.size() < 2 || !std::all_of(failures.begin(), failures.end(),
                                            [&](const Failure* f) { return trimmed(*f); }))
        return;
    for (Failure* failure : failures) {
        // This row already has the hint from row_hints, and a second one would repeat it.
        if (failure->hints[0].kind == HintKind::kTrimmedBlanks) continue;
        // Taking the line end off both lengths gives characters: 13 expected and 11 found become
        // 12 and 10, so 2 blanks may be gone. The rows left here were told as shorter, so the
        // subtraction of the two does not wrap.
        const uint64_t width = *failure->expected_length - 1u;
        const uint64_t held = *failure->found_length - 1u;
        failure->hints.insert(
            failure->hints.begin(),
            {HintKind::kTrimmedBlanks,
             say("line {} holds {} where W = {} are expected, and every row that fails in this "
                 "map is shorter than W{}, none ending in a blank: an editor that trims trailing "
                 "blanks may have taken {} from its end (a guess: characters may be missing "
                 "elsewhere in the row; the picture shows the row against its neighbours); if "
                 "so, write them back and turn the trimming off",
                 failure->line, count_of(held, "character", "characters"), width,
                 emptied != 0 ? std::string(" or empty") : std::string(),
                 count_of(width - held, "blank", "blanks")),
             failure->line, 1});
    }
}

}  // namespace explain
