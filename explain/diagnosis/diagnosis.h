// The diagnosis of one run, for the files that share its work: the
// verdict and the failure (diagnose.cpp), and the hints on a failing row
// (row_hints.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "explain/explain.h"
#include "explain/run/record.h"

namespace explain {

class Diagnosis {
  public:
    Diagnosis(const Record& record, Report& report) : record_(record), report_(report) {}

    // The verdict, and for a failing map where and why.
    void run(int32_t result);

    // Where and why the run failed, from the record's last reads.
    Failure describe_failure();

    // The rows read on hold W characters (the record's W), where the
    // dimension line gives `written`: every row, or the first two.
    Hint width_from_rows_hint(int32_t written, bool every) const;

    // After reading on: where every failure is a row too short, in step,
    // none ending in white space, two or more of them, an editor may have
    // trimmed their trailing blanks; each short row is told so first.
    void trimmed_rows_hints();

  private:
    void odd_character_warnings();

    static Hint odd_character_warning(const OddCharacter& odd);

    Hint wrap_warning() const;

    // A scan that crossed no line end, after a read that ended its line,
    // began at the start of the line it stopped in.
    static bool starts_its_line(const Read& scan);

    Hint mark_hint() const;

    static std::optional<Hint> lone_cr_hint(const Read& read);

    std::optional<Hint> utf16_hint() const;

    // The scan of the dimension line stops at the first character after
    // the numbers that is not white space; if no line end came between,
    // the rest of the line was read as the skipped line.
    std::optional<Hint> text_after_dimensions_hint() const;

    // The line a scan stopped in, whole, from the bytes that the scan and
    // the line read after it took: and what the scan took of it.
    static void whole_line(const Read& scan, const Read& rest, Failure& failure);

    void describe_end(Failure& failure);

    // Where W is 1, flag lines pass as rows when H is too large, and the
    // data end early instead.
    std::optional<Hint> flag_like_hint() const;

    void describe_dimensions(Failure& failure);

    // Blanks, a number, blanks, a number, blanks: a number an optional sign
    // and digits.
    static bool is_two_numbers(const std::string& text);

    // Line 1 holds the two numbers: the header line is missing, so the
    // dimension line was looked for on the line after it.
    std::optional<Hint> missing_header_hint() const;

    void describe_flag(Failure& failure);

    void describe_row(Failure& failure);
    // Where a block's rows end with the file.
    Hint cut_short_hint(const Read& read) const;
    // The line that holds the dimension numbers.
    uint64_t dimension_line() const;
    void place_hints(Failure& failure) const;

    // What the file is where it is no text map (file_hints.cpp).
    std::optional<Hint> file_format_hint() const;
    std::optional<Hint> dimension_form_hint(const Failure& failure) const;
    // A dimension line without both numbers, in no form that gives them:
    // the W and H that the lines after it show, a guess.
    std::optional<Hint> dimensions_from_rows_hint(const Failure& failure) const;
    // Line 2 is text and line 3 holds the two numbers.
    std::optional<Hint> two_line_header_hint() const;
    static bool looks_like_comment(const std::string& visible);
    std::optional<Hint> comment_line_hint(const Read& read) const;
    // The lines after a failing row keep the block's count: the next block
    // begins where it should.
    bool trimmed_row(const Read& read) const;
    std::optional<Hint> trimmed_blanks_hint(const Read& read) const;
    // A passing map's: lines of white space that a flag's read passed over,
    // text after the tenth layer.
    void passed_over_warnings();
    void flag_place_warnings();
    void text_after_map_warning();

    static constexpr const char* kWhiteSpace = " \t\v\f";

    // "2 blanks", "1 tab", "1 blank and 1 tab".
    static std::string white_space_names(const std::string& white);

    // Characters of more than one byte make a row look shorter than the
    // tool, which counts bytes, finds it.
    static bool holds_multibyte_character(const std::string& visible);

    static std::optional<Hint> non_ascii_hint(const std::string& visible, uint64_t width,
                                              bool& explained);

    std::string blank_line_text(const Read& read) const;

    void row_hints(const Read& read, Failure& failure) const;

    uint32_t row_length() const { return static_cast<uint32_t>(record_.width) + 1u; }

    bool at_mark() const { return record_.data_end && record_.ended_at_mark; }

    const Record& record_;
    Report& report_;
};

}  // namespace explain
