// Hints on what the file is and on lines that are not the map's: a file of
// another format or UTF-16 text, a header of two lines, a comment line among the rows, a
// row whose blanks an editor trimmed; and the warnings on what the tool
// passes over in a map that passes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "explain/diagnosis/diagnosis.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "explain/run/dimensions.h"
#include "explain/run/encoding.h"

namespace explain {

namespace {

struct Format {
    std::string_view magic;
    const char* what;
};

// The first bytes of files that a map is saved as by mistake. UTF-32 before
// UTF-16, whose mark begins its little-endian one.
constexpr Format kFormats[] = {
    {std::string_view("\xff\xfe\0\0", 4),
     "UTF-32 text (it begins with FF FE 00 00, the mark of little-endian UTF-32)"},
    {std::string_view("\0\0\xfe\xff", 4),
     "UTF-32 text (it begins with 00 00 FE FF, the mark of big-endian UTF-32)"},
    {"\x1f\x8b", "a gzip-compressed file (it begins with 1F 8B)"},
    {"PK\x03\x04",
     "a zip archive (it begins with PK 03 04; so do .docx, .xlsx and .odt documents)"},
    {"PK\x05\x06", "an empty zip archive (it begins with PK 05 06)"},
    {"7z\xbc\xaf\x27\x1c", "a 7-Zip archive (it begins with 7z BC AF 27 1C)"},
    {"Rar!\x1a\x07", "a RAR archive (it begins with Rar! 1A 07)"},
    {std::string_view("\xfd"
                      "7zXZ\0",
                      6),
     "an xz-compressed file (it begins with FD 7zXZ 00)"},
    {"BZh", "a bzip2-compressed file (it begins with BZh)"},
    {"\x28\xb5\x2f\xfd", "a zstd-compressed file (it begins with 28 B5 2F FD)"},
    {"\x89PNG\r\n\x1a\n", "a PNG image (it begins with 89 PNG)"},
    {"\xff\xd8\xff", "a JPEG image (it begins with FF D8 FF)"},
    {"GIF87a", "a GIF image (it begins with GIF87a)"},
    {"GIF89a", "a GIF image (it begins with GIF89a)"},
    {"%PDF-", "a PDF document (it begins with %PDF-)"},
    {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1",
     "an Office document of the old kind, .doc or .xls (it begins with D0 CF 11 E0)"},
    {"{\\rtf", "an RTF document, as WordPad saves (it begins with {\\rtf)"},
};

// The line that `bytes` begin with, without its line end.
std::string first_line_of(const std::string& bytes) {
    std::string line = bytes.substr(0, bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool is_white(const std::string& text) {
    return text.find_first_not_of(" \t\v\f\r") == std::string::npos;
}

}  // namespace

std::optional<Hint> Diagnosis::file_format_hint() const {
    const std::string& start = record_.file_start;
    for (const Format& format : kFormats) {
        if (start.compare(0, format.magic.size(), format.magic) != 0) continue;
        // "BZh" may begin a title: a bzip2 file goes on with its block size.
        if (format.magic == "BZh" && (start.size() < 4 || start[3] < '1' || start[3] > '9'))
            continue;
        return Hint{HintKind::kNotPlainText,
                    say("the file is {}, not a map of plain text: the tool reads its bytes as "
                        "text; save the map itself as MAIN.MAP (unpack or export it first)",
                        format.what),
                    1, 1};
    }
    return std::nullopt;
}

std::optional<Hint> Diagnosis::two_line_header_hint() const {
    const Read& scan = record_.dimensions;
    if (scan.result < 0 || scan.result > 1 || !record_.skipped.ends_line()) return std::nullopt;
    if (!is_two_numbers(first_line_of(record_.bytes_after))) return std::nullopt;
    const uint64_t line = record_.skipped.line();
    return Hint{HintKind::kTwoLineHeader,
                say("line {} holds two numbers, as a dimension line does: the header is one "
                    "line, so line {} was read for the numbers; join line {} to line {}, or "
                    "remove it",
                    line + 1, line, line, line - 1),
                line, 1};
}

std::optional<Hint> Diagnosis::dimension_form_hint(const Failure& failure) const {
    if (!failure.file_line) return std::nullopt;
    const auto written = written_dimensions(*failure.file_line);
    if (!written) return std::nullopt;
    std::string line = first_line_of(*failure.file_line);
    return Hint{HintKind::kDimensionForm,
                say("the dimension line \"{}\" gives W = {} and H = {} in a form that the read "
                    "does not take: it reads a number, white space and a number; write \"{} {}\" "
                    "(what follows is read on with them)",
                    shown(line), written->first, written->second, written->first, written->second),
                failure.line, 1};
}

std::optional<Hint> Diagnosis::dimensions_from_rows_hint(const Failure& failure) const {
    // The numbers belong on the line after the header. Where that line
    // holds only white space, the read passed over it and took the skipped
    // line for its rest: the rows follow at once.
    const uint64_t line = record_.header.line() + 1;
    const bool emptied = failure.line != line;
    if (emptied &&
        (failure.numbers != 0 ||
         record_.dimensions.bytes.find_first_not_of(" \t\v\f\r\n") != std::string::npos ||
         failure.line != record_.dimensions.line() + 1))
        return std::nullopt;
    const auto shown = dimensions_of_rows(record_.bytes_after, !emptied);
    if (!shown) return std::nullopt;
    const auto [width, height] = *shown;
    return Hint{
        HintKind::kDimensionsFromRows,
        say("line {} gives no W and H that the read takes, and the lines after the "
            "skipped line show W = {} and H = {}: {} of {} before the first flag line "
            "(a guess from the rows); write \"{} {}\" on line {} (what follows is read "
            "on with them)",
            line, width, height, count_of(2u * static_cast<uint64_t>(height), "line", "lines"),
            count_of(static_cast<uint64_t>(width), "character", "characters"), width, height, line),
        line, 1};
}

bool Diagnosis::looks_like_comment(const std::string& visible) {
    const std::size_t begin = visible.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string_view text = std::string_view(visible).substr(begin);
    if (text[0] != '#' && text[0] != ';' && text.substr(0, 2) != "//") return false;
    // Words after the mark, as a person writes a comment.
    const auto letters = std::count_if(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return letters >= 3 && text.find(' ') != std::string_view::npos;
}

std::optional<Hint> Diagnosis::comment_line_hint(const Read& read) const {
    if (!looks_like_comment(read.visible())) return std::nullopt;
    return Hint{HintKind::kCommentLine,
                say("line {} looks like a comment, but a map has no comment lines: it is read "
                    "as row {} of {}; take it out, or move its text to the header line or the "
                    "skipped line",
                    read.line(), read.row + 1, section_name(read.section, read.layer)),
                read.line(), 1};
}

bool Diagnosis::trimmed_row(const Read& read) const {
    // Where W = 1, a row may look like a flag line.
    if (record_.width <= 1 || !read.ends_line()) return false;
    const auto height = static_cast<uint64_t>(record_.height);
    // The rows of the block left after this one (and the elevation map's
    // after the hex terrain map's), then a flag line where it belongs.
    std::size_t at = 0;
    const std::string& after = record_.bytes_after;
    const uint64_t rows_left =
        height - read.row - 1 + (read.section == MapPart::kTerrain ? height : 0);
    for (uint64_t row = 0; row < rows_left; ++row) {
        const std::size_t end = after.find('\n', at);
        if (end == std::string::npos) return false;
        at = end + 1;
    }
    if (at > after.size()) return false;
    const std::string next = first_line_of(after.substr(at));
    // The last layer's rows end the map.
    if (read.section == MapPart::kHexside && read.layer + 1 == map_checksum::kLayerCount)
        return is_white(after.substr(at));
    return looks_like_flag_line(next);
}

std::optional<Hint> Diagnosis::trimmed_blanks_hint(const Read& read) const {
    if (read.text != "\n" || read.after_piece || !trimmed_row(read)) return std::nullopt;
    return Hint{
        HintKind::kTrimmedBlanks,
        say("line {} is empty where row {} of {} stands, and the lines after it are in "
            "step: it may have been a row of W = {} blanks, which an editor that trims "
            "trailing blanks turns into an empty line; if so, write the {} back (and turn "
            "the trimming off), or else take the line out",
            read.line(), read.row + 1, section_name(read.section, read.layer), record_.width,
            count_of(static_cast<uint64_t>(record_.width), "blank", "blanks")),
        read.line(), 1};
}

void Diagnosis::passed_over_warnings() {
    // Where H is 0 no row can stand where a flag belongs.
    if (record_.height > 0) flag_place_warnings();
    text_after_map_warning();
}

void Diagnosis::flag_place_warnings() {
    // Each flag where its line belongs: after the rows of the block before,
    // or the flag line of the absent layer before.
    uint64_t end_of_last = 0;
    for (const BlockSum& block : report_.blocks) {
        if (block.part == MapPart::kHexside) {
            if (end_of_last != 0 && block.flag_line > end_of_last + 1) {
                const uint64_t lines = block.flag_line - end_of_last - 1;
                report_.warnings.push_back(
                    {HintKind::kFlagAfterWhiteSpace,
                     say("{} only white space where the flag line of {} belongs: the read of a "
                         "flag passes over it and reads the flag on line {}; if the block "
                         "before holds more rows than H = {} (a row of blanks written twice), "
                         "they are not counted",
                         lines == 1 ? say("line {} holds", end_of_last + 1)
                                    : say("lines {}-{} hold", end_of_last + 1, block.flag_line - 1),
                         layer_name(block.layer), block.flag_line, record_.height),
                     end_of_last + 1, 0});
            }
            end_of_last = block.rows != 0 ? block.last_line : block.flag_line;
        } else if (block.part != MapPart::kDimensions) {
            end_of_last = block.rows != 0 ? block.last_line : end_of_last;
        } else {
            end_of_last = block.last_line;
        }
    }
}

void Diagnosis::text_after_map_warning() {
    const std::string& after = record_.bytes_after;
    uint64_t line = record_.last.line_at_end();
    std::size_t at = 0;
    while (at < after.size() && is_white(first_line_of(after.substr(at)))) {
        const std::size_t end = after.find('\n', at);
        if (end == std::string::npos) return;
        at = end + 1;
        ++line;
    }
    if (at >= after.size()) return;
    std::string text = first_line_of(after.substr(at));
    // Enough to tell what it is; a binary tail would fill the screen.
    constexpr std::size_t kShownBytes = 60;
    const std::string shown_text =
        text.size() > kShownBytes ? shown(text.substr(0, kShownBytes)) + "..." : shown(text);
    // A flag line, and where it is 1 the H rows of W characters after it:
    // the layers go on past the tenth.
    const bool flag = looks_like_flag_line(text);
    const bool present = flag && text.find('1') != std::string::npos;
    bool rows = present;
    std::size_t row_at = after.find('\n', at);
    for (int32_t row = 0; rows && row < record_.height; ++row) {
        rows =
            row_at != std::string::npos && row_at + 1 < after.size() &&
            first_line_of(after.substr(row_at + 1)).size() == static_cast<uint64_t>(record_.width);
        if (rows) row_at = after.find('\n', row_at + 1);
    }
    std::string looks = say("text, such as a comment");
    if (rows)
        looks =
            say("a flag of 1 and its H = {} rows, as an eleventh layer (or layers numbered "
                "from 0) would be",
                record_.height);
    else if (flag)
        looks = "the flag line of an eleventh layer (or layers numbered from 0)";
    report_.warnings.push_back(
        {HintKind::kTextAfterMap,
         say("line {} holds \"{}\" after the tenth layer: the tool reads ten layers and no "
             "further, so this line and those after it are not counted; it looks like {}",
             line, shown_text, looks),
         line, 1});
}

std::optional<Hint> Diagnosis::utf16_hint() const {
    const std::optional<Utf16Form> form = utf16_form(record_.file_start);
    if (!form) return std::nullopt;
    const char* how = !form->marked  ? "a NUL stands in every other byte"
                      : form->little ? "it begins with FF FE, the mark of little-endian UTF-16"
                                     : "it begins with FE FF, the mark of big-endian UTF-16";
    return Hint{HintKind::kUtf16,
                std::string("the file is UTF-16 text, as Notepad saves \"Unicode\": ") + how +
                    ". The tool reads a byte a character, so it meets a NUL after every "
                    "letter; save the map as plain text (ANSI or ASCII)"};
}

}  // namespace explain
