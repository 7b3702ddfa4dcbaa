// The observer that explains a map. The checksum runs as the tool runs it;
// after each of its reads the observer asks the stream where the read
// ended, so the end of the read before is where this one began. From that,
// what the read delivered and what each block added, it tells where a map
// fails and the likely cause, and what each block of a passing map adds.
#include "explain/explain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/text.h"
#include "textin/map_stream.h"
#include "textin/rows.h"

namespace explain {

namespace {

// Both are compared with the message after `failure` has taken off its final line feed, so they
// must be written without one.
constexpr char kDimensionError[] = "Map dimension error!";
constexpr char kFlagError[] = "Hexside terrain flag error!";
// A line read takes this many characters at most, its line end included.
constexpr std::size_t kLineRoom = map_checksum::kLineCapacity - 1;

// These three sections are the ones whose lines are held against W and counted in a block; the
// other reads just leave their facts behind.
bool is_row(MapPart section) {
    return section == MapPart::kTerrain || section == MapPart::kElevation ||
           section == MapPart::kHexside;
}

// Meant for row sections, as take_row calls it: anything that is neither terrain nor elevation is
// valued as hexside.
textin::RowKind kind_of(MapPart section) {
    if (section == MapPart::kTerrain) return textin::RowKind::kTerrain;
    return section == MapPart::kElevation ? textin::RowKind::kElevation : textin::RowKind::kHexside;
}

// One read of the checksum: where it began and ended, and what it gave.
struct Read {
    MapPart section = MapPart::kHeader;
    int32_t layer = 0;
    uint32_t row = 0;
    bool is_scan = false;
    // The zero positions matter for the first read of all: it begins where a default Read ends, at
    // offset 0 with no line ended.
    textin::Position begin = {0, 0};
    textin::Position end = {0, 0};
    // It began inside a line that the read before it cut.
    bool after_piece = false;
    // A line read: whether it stored anything, and what up to a NUL.
    bool delivered = false;
    // Ends at the first NUL, so it can be shorter than what the read took from the stream; raw()
    // gives the other measure.
    std::string text;
    // A scan: its result and first destination.
    int result = 0;
    // For the dimension line this is W, for a flag line the flag itself. It means something only
    // if `result` is at least 1.
    int32_t first = 0;

    // Line feeds passed before the read, plus 1, so lines count from 1.
    uint64_t line() const { return begin.lines_ended + 1; }
    // After a read that took its line feed this is already the next line. That suits a scan, which
    // stops in the line it looks at, but not a whole row, for which line() is used.
    uint64_t line_at_end() const { return end.lines_ended + 1; }
    // Bytes of the file, dropped CRs included: "ab\r\n" takes 4 bytes and delivers 3.
    uint64_t raw() const { return end.offset - begin.offset; }
    bool ends_line() const { return !text.empty() && text.back() == '\n'; }
    // A read that came back full without a line feed left the rest of its line to the next read.
    // 254 characters and a line feed also fill it, but the line is then complete.
    bool is_piece() const {
        return delivered && !is_scan && text.size() == kLineRoom && !ends_line();
    }
    // Takes off the line feed alone; a CR that was delivered stays and counts as a character.
    std::string visible() const { return text.substr(0, text.size() - (ends_line() ? 1 : 0)); }
};

// A flag line as a person writes one: 0 or 1, blanks around it.
bool looks_like_flag_line(const std::string& text) {
    // Narrows the range from both ends and asks for a single 0 or 1 between them: " 1 \r\n"
    // passes, "10" and a blank line do not. The test at the end reads a character only after the
    // length is known to be 1, so an empty text is no problem.
    std::size_t begin = 0;
    std::size_t end = text.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (end > begin && blank(text[end - 1]))
        --end;
    while (begin < end && blank(text[begin]))
        ++begin;
    return end - begin == 1 && (text[begin] == '0' || text[begin] == '1');
}

std::string layer_name(int32_t layer) {
    return say("layer {}", layer + 1);
}

// Follows the checksum through its calls. Both line and scan open a Read with begin_read and close
// it with end_read, so that the end of one becomes the beginning of the next; block closes the
// rows gathered since the block before. A failure message is just stored, and finish turns the
// stored reads into the report, so it must come after the run and while the stream is still open.
class Observer : public QuietObserver {
  public:
    // Every row comes as a line, with its text.
    static constexpr bool kTakesPlainRows = false;

    // The stream and the report are borrowed: both must outlive the observer, and the caller
    // closes the stream.
    Observer(textin::MapStream* map, Report& report, uint64_t most_cells)
        : map_(map), report_(report), most_cells_(most_cells) {}

    void line(MapPart section, int32_t layer, uint32_t row, const char* text) {
        Read read = begin_read(section, layer, row);
        // A failed read and a row that starts with a NUL both leave `text` empty; this flag is
        // what tells them apart.
        read.delivered = text != nullptr;
        if (read.delivered) read.text = text;
        // More bytes taken than delivered means that a CR was dropped before the line feed. The
        // two counts later decide which line end the file is taken to use.
        if (read.ends_line()) ++(read.raw() > read.text.size() ? cr_lf_lines_ : lf_lines_);
        if (section == MapPart::kHeader) header_ = read;
        if (section == MapPart::kSkipped) {
            skipped_ = read;
            // W + H is entered only once the skipped line has been read and if both numbers were
            // found, so that the entry can cover all the lines up to the skipped one.
            if (read.delivered && dimensions_.result == 2) add_dimensions();
        }
        // The flag is judged once the rest of its line is read.
        if (section == MapPart::kRestOfFlagLine && read.delivered && flag_.result >= 1 &&
            flag_.first == 0)
            add_absent_layer(layer);
        if (is_row(section) && read.delivered) take_row(read);
        end_read(std::move(read));
    }

    // A scan gives numbers but no text. W and H are stored here, before the first row comes,
    // because take_row measures against them.
    void scan(MapPart section, int32_t layer, int result, int32_t first, int32_t second) {
        Read read = begin_read(section, layer, 0);
        read.is_scan = true;
        read.result = result;
        read.first = first;
        if (section == MapPart::kDimensions) {
            width_ = first;
            height_ = second;
            // A scan that met the end of the data gives a negative result, which the report shows
            // as no numbers.
            report_.dimension_numbers = result < 0 ? 0 : result;
            report_.width = first;
            report_.height = second;
            dimensions_ = read;
        } else {
            flag_ = read;
        }
        end_read(std::move(read));
    }

    // Closes a block: take_row has gathered its rows and exact value in `block_`, while `added` is
    // what the checksum itself reports. Both go to `add`, which needs the exact value to notice a
    // wrap.
    void block(MapPart section, int32_t layer, uint32_t added) {
        BlockSum sum = block_;
        sum.kind = section == MapPart::kTerrain     ? BlockSum::Kind::kTerrain
                   : section == MapPart::kElevation ? BlockSum::Kind::kElevation
                                                    : BlockSum::Kind::kLayer;
        sum.layer = layer;
        if (section == MapPart::kHexside) sum.flag_line = flag_.line_at_end();
        add(sum, added);
        // The fresh start matters: without it the next block would carry on the row count and sum
        // of this one, and keep its first line.
        block_ = BlockSum();
    }

    void failure(const char* message) {
        // The comparison uses the message as it came, before its line feed is taken off below.
        at_end_ = std::string_view(message) == map_checksum::kEofError;
        message_ = message;
        if (!message_.empty() && message_.back() == '\n') message_.pop_back();
    }

    // The verdict, and for a failing map where and why.
    void finish(int32_t result, bool ended_at_mark) {
        // Stored before describe_failure is called, which asks at_mark() about it.
        ended_at_mark_ = ended_at_mark;
        // A stored message means that the run failed, so the sum so far is no checksum and the
        // warnings below do not apply.
        if (!message_.empty()) {
            report_.message = message_;
            report_.return_code = 255;
            report_.failure = describe_failure();
            return;
        }
        if (report_.wrapped) report_.warnings.push_back(wrap_warning());
        // No message was given, yet the result is the failure value: the sum itself has come out
        // as that number. The map is therefore not marked as passing.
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
        // Only the low 8 bits remain as the return code: a checksum of 256 gives 0, and 511 gives
        // 255, the same code as a failure.
        report_.return_code = result & 255;
        if (report_.return_code == 255)
            report_.warnings.push_back(
                {"return_code_255",
                 say("the checksum {} gives return code 255, which a failure gives too: a "
                     "script must look for the Checksum: line",
                     result)});
    }

  private:
    // Must run before anything else moves the stream and before end_read replaces `last_`: the
    // stream's position now is the end of this read, and the end of the last one is its beginning.
    Read begin_read(MapPart section, int32_t layer, uint32_t row) const {
        Read read;
        read.section = section;
        read.layer = layer;
        read.row = row;
        read.begin = last_.end;
        read.end = map_->position();
        read.after_piece = last_.is_piece();
        return read;
    }

    // Comes last in both callbacks, since the read is moved away and must not be used after it.
    void end_read(Read&& read) { last_ = std::move(read); }

    // Counts the line end. The unsigned sum is defined for a negative W too: W = 10 gives 11, and
    // W = -1 gives 0.
    uint32_t row_length() const { return static_cast<uint32_t>(width_) + 1u; }

    // A row that passes adds its value, counted exactly; any other row
    // ends the run.
    void take_row(const Read& read) {
        // Past this test the text is known to hold W characters, which the loops over `bytes`
        // below depend on.
        if (read.text.size() != row_length()) return;
        // The count is compared before it goes up, so the first line is set just once, by the
        // first row of the block.
        if (block_.rows++ == 0) block_.first_line = read.line();
        block_.last_line = read.line();
        const auto* bytes = reinterpret_cast<const unsigned char*>(read.text.data());
        // The row's value is read as a signed number and summed in 64 bits, so that the block's
        // exact sum does not wrap with the tool's 32-bit one.
        block_.adds +=
            static_cast<int32_t>(textin::row_value(bytes, width_, kind_of(read.section)));
        // The first such row is kept and later ones are ignored, since the earliest is nearest to
        // where the blocks went out of step.
        if (!flag_like_row_ && looks_like_flag_line(read.text))
            flag_like_row_ = {read.section, read.layer, read.row};
        if (read.section != MapPart::kTerrain) return;
        // W = -1 lets an empty text through the length test, so a negative W has to count as no
        // cells instead of a huge unsigned number.
        const uint32_t cells = width_ > 0 ? static_cast<uint32_t>(width_) : 0;
        for (uint32_t i = 0; i < cells; ++i)
            ++report_.terrain_counts[bytes[i]];
        if (most_cells_ == 0) return;
        // Once a row is left out, the later ones are too, so the cells hold an unbroken run from
        // row 1. With room for 25 cells and W = 10, rows 1 and 2 are kept, row 3 would make 30,
        // and from there on rows are just counted.
        if (report_.rows_left_out == 0 && report_.cells.size() + cells <= most_cells_) {
            report_.cells.insert(report_.cells.end(), bytes, bytes + cells);
            ++report_.cell_rows;
        } else {
            ++report_.rows_left_out;
        }
    }

    void add(BlockSum sum, uint32_t added) {
        // Adds the exact value to the signed sum so far in 64 bits and looks whether it still fits
        // in 32. From 2147483647, adding 1 gives 2147483648, which is above the limit, so the
        // block is marked as wrapping and the sum after it reads -2147483648.
        const int64_t after = static_cast<int64_t>(static_cast<int32_t>(sum_)) + sum.adds;
        sum.wraps = after < INT32_MIN || after > INT32_MAX;
        sum_ += added;
        sum.sum_after = static_cast<int32_t>(sum_);
        report_.exact_sum += sum.adds;
        // Stays set once a block has wrapped, even if a later one brings the sum back into range.
        report_.wrapped = report_.wrapped || sum.wraps;
        report_.blocks.push_back(sum);
    }

    void add_dimensions() {
        BlockSum sum;
        sum.kind = BlockSum::Kind::kDimensions;
        sum.first_line = 1;
        sum.last_line = skipped_.line();
        // W is widened before H is added; in 32 bits two large numbers would overflow.
        sum.adds = static_cast<int64_t>(width_) + height_;
        add(sum, static_cast<uint32_t>(width_) + static_cast<uint32_t>(height_));
    }

    // A layer with flag 0 adds nothing but still gets an entry, so that the list of blocks shows
    // it as absent and names its flag line.
    void add_absent_layer(int32_t layer) {
        BlockSum sum;
        sum.kind = BlockSum::Kind::kLayer;
        sum.layer = layer;
        sum.present = false;
        sum.flag_line = flag_.line_at_end();
        add(sum, 0);
    }

    // Names the blocks where the sum left the 32-bit range, then sets the exact sum beside the one
    // that the tool arrives at.
    Hint wrap_warning() const {
        std::string where;
        for (const BlockSum& block : report_.blocks) {
            if (!block.wraps) continue;
            if (!where.empty()) where += ", ";
            where += block.kind == BlockSum::Kind::kDimensions ? "W + H"
                     : block.kind == BlockSum::Kind::kTerrain  ? "the hex terrain map"
                                                               : layer_name(block.layer);
        }
        return {"wrapped",
                say("the 32-bit sum wraps around ({}): the blocks add up to {}, which the tool "
                    "takes as {}",
                    where, report_.exact_sum, static_cast<int32_t>(sum_))};
    }

    // CRs that the line read dropped and no line feed followed: all that
    // the read took beyond what it delivered, less the CR of a CR LF line
    // end where the file's lines end so. A shorter line without a line feed
    // that did not end the data went on past a NUL, and what it hid there
    // is not told.
    uint64_t lone_crs(const Read& read) const {
        const uint64_t hidden = read.raw() - read.text.size();
        // In a CR LF file "a\rb\r\n" takes 5 bytes and delivers "ab\n", 3 characters. Of the 2
        // hidden bytes one belongs to the line end, so 1 lone CR is left. In a file of plain LF
        // lines nothing is taken off.
        if (read.ends_line()) return hidden > 0 && cr_lf_lines_ >= lf_lines_ ? hidden - 1 : hidden;
        if (read.is_piece() || (data_end_ && read.end.offset == *data_end_)) return hidden;
        return 0;
    }

    // A scan that crossed no line end, after a read that ended its line,
    // began at the start of the line it stopped in.
    static bool starts_its_line(const Read& scan) {
        return scan.begin.lines_ended == scan.end.lines_ended && !scan.after_piece;
    }

    // Needs the end of the data as well as the mark, because mark_hint reads `data_end_` and must
    // be called only when this is true.
    bool at_mark() const { return data_end_ && ended_at_mark_; }

    Hint mark_hint() const {
        return {"end_of_file_mark",
                say("an end-of-file mark (0x1A) at offset {} ends the data: DOS text ends there, "
                    "and nothing from the mark on is ever read",
                    *data_end_)};
    }

    std::optional<Hint> lone_cr_hint(const Read& read) const {
        const uint64_t lone = lone_crs(read);
        if (lone == 0) return std::nullopt;
        return Hint{"lone_cr",
                    say("line {} holds {} that no line feed follows: DOS drops a CR that is read "
                        "and takes the byte after it, so lines that end in CR alone run together",
                        read.line(), count_of(lone, "CR", "CRs"))};
    }

    // First tries one more byte, then hands over by message. The try has to come first, because
    // the functions called below use `more_data_` and `data_end_`. It moves the stream on, so it
    // must not run while the checksum still reads.
    Failure describe_failure() {
        Failure failure;
        // Whether the data go on after the last read: only reading on tells,
        // and the verdict is already given.
        const int next = textin::fgetc(map_);
        const uint64_t now = map_->position().offset;
        // Data follow if the try gave a byte, and also if it gave none but moved the position, as
        // it does over a CR that is dropped.
        more_data_ = next != textin::kEndOfInput || now > last_.end.offset;
        if (next == textin::kEndOfInput) data_end_ = now;
        failure.data_end = data_end_;
        // The read error goes in front, since a read that broke off may be what caused the failure
        // described after it.
        if (textin::ferror(map_))
            failure.hints.push_back({"read_error",
                                     "a read of the file failed, so the map could not be read "
                                     "whole: the tool gives no checksum for it"});
        // The end of the data is tested first, through the flag set with the message. Messages
        // that match none of the tests are taken to be about a row.
        if (at_end_)
            describe_end(failure);
        else if (message_ == kDimensionError)
            describe_dimensions(failure);
        else if (message_ == kFlagError)
            describe_flag(failure);
        else
            describe_row(failure);
        return failure;
    }

    // Works from the read that met the end. What is told depends on how far the map had come: a
    // scan that found no number, a line missing before the blocks, or a row missing inside one.
    void describe_end(Failure& failure) {
        const Read& read = last_;
        failure.section = read.section;
        failure.layer = read.layer;
        failure.line = read.line_at_end();
        failure.offset = read.end.offset;
        std::vector<Hint>& hints = failure.hints;
        if (at_mark()) hints.push_back(mark_hint());
        // In a file whose lines end in CR alone, the header read takes all of it as one line, and
        // the data end soon after. The header is therefore the read to look at for lone CRs.
        if (read.section == MapPart::kHeader || read.section == MapPart::kDimensions ||
            read.section == MapPart::kSkipped)
            if (auto hint = lone_cr_hint(header_)) hints.push_back(*hint);
        if (read.is_scan) {
            // Marks that the scan met the end of the data, as against 0, where it found something
            // that is no number.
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
                // If a mark ended the data, that was told above, and calling the file empty as
                // well would mislead.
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
        // The row index counts from 0, so it equals the rows already read: a failure at index 3 is
        // told as the end after 3 rows.
        hints.push_back(
            {"file_ends_in_block", say("the data end after {} of the H = {} rows of {}", read.row,
                                       height_, section_name(read.section, read.layer))});
        if (auto hint = flag_like_hint()) hints.push_back(*hint);
    }

    // Where W is 1, flag lines pass as rows when H is too large, and the
    // data end early instead.
    std::optional<Hint> flag_like_hint() const {
        if (!flag_like_row_) return std::nullopt;
        return Hint{"height_too_large",
                    say("row {} of {} looks like a flag line: the blocks may hold fewer rows "
                        "than H = {}",
                        flag_like_row_->row + 1,
                        section_name(flag_like_row_->section, flag_like_row_->layer), height_)};
    }

    // The skipped line has been read by now, and its text begins where the scan stopped. It
    // therefore shows what stood in the place of the missing number.
    void describe_dimensions(Failure& failure) {
        const Read& scan = dimensions_;
        failure.section = MapPart::kDimensions;
        failure.line = scan.line_at_end();
        // Points to the start of the line if the scan stayed within it. After crossing line ends,
        // the place where it stopped is the closest one known.
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        failure.text = skipped_.text;
        if (scan.after_piece)
            failure.hints.push_back({"line_in_pieces",
                                     "the header line is longer than 255 characters: the line "
                                     "read took 255 of them, and the rest was read as the "
                                     "dimension line"});
        if (auto hint = lone_cr_hint(header_)) failure.hints.push_back(*hint);
        const std::string found = shown(skipped_.visible());
        // A result of 0 means that W was not found, and otherwise W was read and H is missing;
        // this picks the wording.
        failure.hints.push_back(
            {"number_missing",
             scan.result == 0
                 ? say("the dimension line holds no number: the read found \"{}\" on line {} "
                       "where W should stand",
                       found, failure.line)
                 : say("the dimension line holds W = {} but no row count: the read found \"{}\" "
                       "on line {} where H should stand",
                       width_, found, failure.line)});
    }

    // Two reads share a flag line: `flag_` holds the scan for the number, and `last_` the rest of
    // the line. Both are needed, the first for the place and value, the second for the text that
    // followed.
    void describe_flag(Failure& failure) {
        const Read& scan = flag_;
        const Read& rest = last_;
        failure.section = MapPart::kFlag;
        failure.layer = scan.layer;
        failure.line = scan.line_at_end();
        failure.offset = starts_its_line(scan) ? scan.begin.offset : scan.end.offset;
        failure.numbers = scan.result;
        // Without a number `first` says nothing about the file, so the field stays unset.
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
        const uint64_t line_end = cr_lf_lines_ >= lf_lines_ ? 2 : 1;
        const uint64_t taken = scan.raw() + rest.raw();
        // Compares the whole line with W to see if a row stands where the flag should. With W = 10
        // and CR LF ends, 12 bytes taken less 2 make 10, so H may be too small. The test against
        // `line_end` keeps the subtraction from wrapping.
        if (width_ > 0 && starts_its_line(scan) && rest.ends_line() && taken > line_end &&
            taken - line_end == static_cast<uint64_t>(width_))
            failure.hints.push_back(
                {"height_too_small",
                 say("the flag line of {} looks like a row of W = {} characters: the blocks "
                     "may hold more rows than H = {}",
                     layer, width_, height_)});
    }

    void describe_row(Failure& failure) {
        const Read& read = last_;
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
        failure.nul = !read.ends_line() && read.text.size() < kLineRoom && more_data_;
        // take_row counts only rows of the right length, so this row is not among the report's
        // cells and is kept apart, without its line feed.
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

    // Causes that lie in how the line was read come first, then guesses from its length.
    // `explained` stops the later guesses once a cause is known; the look for a flag line at the
    // end runs whether it is set or not.
    void row_hints(const Read& read, Failure& failure) const {
        std::vector<Hint>& hints = failure.hints;
        if (width_ > textin::kMaxRowWidth) {
            hints.push_back({"width_too_large",
                             say("W = {} is more than 254: a line read takes 255 characters with "
                                 "the line end, so no row can pass",
                                 width_)});
            return;
        }
        // W + 1 is the length that a row must have. It is 0 for W = -1, which only an empty text
        // meets, and no text has the lengths that lower values give.
        if (width_ < 0) {
            hints.push_back({"width_negative",
                             width_ == -1 ? std::string("W = -1: only a row that starts with a "
                                                        "NUL can pass")
                                          : say("W = {} is negative: no row can pass", width_)});
            return;
        }
        const std::string& text = read.text;
        const bool ends = read.ends_line();
        const std::string visible = read.visible();
        const uint64_t width = static_cast<uint64_t>(width_);
        bool explained = false;
        if (read.after_piece) {
            hints.push_back({"line_in_pieces",
                             say("line {} is longer than 255 characters: a line read takes 255 "
                                 "at most, so the read before took the first 255 as a row, and "
                                 "this row is the rest of that line",
                                 read.line())});
            explained = true;
        }
        // A full read with no line feed has 255 characters of a line that goes on. A row of 254
        // and its line feed is just as long, which is why the line end is tested too.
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
            // Bytes that the read took from the file but did not deliver. None hidden means that
            // the line simply stops where the data do.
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
                // If the characters number W, the line end is all that is missing. Otherwise the
                // difference in length is told as well, further down.
                explained = visible.size() == width;
            }
        }
        if (ends) {
            if (auto hint = lone_cr_hint(read)) {
                hints.push_back(*hint);
                explained = true;
            }
        }
        // The row has its W characters and nothing but blanks after them. The size is tested
        // first, so that there is a tail to look at.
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
        // What remains when nothing above accounts for the length: with W = 12, a row of 9 is told
        // as 3 fewer. The branch on `longer` keeps the unsigned subtraction from wrapping.
        if (!explained && visible.size() != width) {
            const bool longer = visible.size() > width;
            const uint64_t by = longer ? visible.size() - width : width - visible.size();
            hints.push_back({longer ? "row_longer" : "row_shorter",
                             say("the row holds {}, {} {} than W = {}",
                                 count_of(visible.size(), "character", "characters"), by,
                                 longer ? "more" : "fewer", width_)});
        }
        if (!looks_like_flag_line(text)) return;
        // A skipped line just as long as a row may be the first row itself, read one line too
        // early; each block would then take a line of what follows it.
        const bool skipped_like_row =
            skipped_.delivered && skipped_.ends_line() && skipped_.text.size() == row_length();
        if (skipped_like_row) {
            // Two line ends within the scan mean that it passed over a blank line besides ending
            // its own, which tells an empty skipped line from one that is not there.
            const bool blank_lines_after =
                dimensions_.end.lines_ended - dimensions_.begin.lines_ended >= 2;
            hints.push_back(
                blank_lines_after
                    ? Hint{"empty_skipped_line",
                           say("the line read as the skipped line (line {}) looks like a row: if "
                               "the skipped line is empty, the read of the dimension line passes "
                               "over it (it skips blank lines after the numbers), so the first "
                               "row was read as the skipped line and every block begins one "
                               "line late",
                               skipped_.line())}
                    : Hint{"missing_skipped_line",
                           say("the line read as the skipped line (line {}) looks like a row: "
                               "without a skipped line the first row is read as it, and every "
                               "block begins one line late",
                               skipped_.line())});
            return;
        }
        // Reached when the skipped line does not look like a row, so a shift from there is not
        // assumed and an H that reaches past the end of the blocks is the likelier cause.
        hints.push_back({"height_too_large",
                         say("this line looks like a flag line: the blocks may hold fewer rows "
                             "than H = {}",
                             height_)});
    }

    textin::MapStream* map_;
    Report& report_;
    uint64_t most_cells_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Unsigned, so that it wraps at 32 bits in a defined way; it is cast to a signed number
    // wherever it is shown or checked.
    uint32_t sum_ = 0;
    std::string message_;
    bool at_end_ = false;  // the message is the one for the end of the data
    // The latest finished read. Its end is where the next one begins, and after a failure it is
    // the read that the description starts from.
    Read last_;
    Read header_;
    Read dimensions_;
    Read skipped_;
    Read flag_;
    // Gathers the rows of the block being read, and is reset when that block is closed.
    BlockSum block_;
    struct RowPlace {
        MapPart section;
        int32_t layer;
        uint32_t row;
    };
    // The first row that passed and looks like a flag line.
    std::optional<RowPlace> flag_like_row_;
    // Lines that end in LF alone, and lines that end in LF after dropped CRs.
    uint64_t lf_lines_ = 0;
    // Equal counts are taken as CR LF in the comparisons above, so a file with no complete line
    // yet counts as one.
    uint64_t cr_lf_lines_ = 0;
    bool more_data_ = false;
    // Set only by the extra read in describe_failure, and only if it met the end; empty means that
    // the end was not reached.
    std::optional<uint64_t> data_end_;
    bool ended_at_mark_ = false;
};

}  // namespace

// Flag lines share one name whether the number or the rest of the line was being read. A hexside
// block goes by its layer alone, through the return after the switch.
std::string section_name(MapPart section, int32_t layer) {
    switch (section) {
        case MapPart::kHeader:
            return "the header line";
        case MapPart::kDimensions:
            return "the dimension line";
        case MapPart::kSkipped:
            return "the skipped line";
        case MapPart::kTerrain:
            return "the hex terrain map";
        case MapPart::kElevation:
            return "the elevation map";
        case MapPart::kFlag:
        case MapPart::kRestOfFlagLine:
            return "the flag line of " + layer_name(layer);
        case MapPart::kHexside:
            break;
    }
    return layer_name(layer);
}

namespace {
// The one map stream is closed however the explaining ends, a failed
// allocation included, so that the next map can be opened.
struct OpenMap {
    textin::MapStream* stream;
    ~OpenMap() {
        if (stream != nullptr) textin::fclose(stream);
    }
};
}  // namespace

// `map` is declared before the observer, so the stream is closed after the observer is gone, and
// stays open through `finish`, which may still read from it. A map that cannot be opened returns
// early with `found` left unset here and the message filled in.
Report explain_map(const std::string& path, const MapSource& source, uint64_t most_cells) {
    Report report;
    report.path = path;
    const OpenMap map = {source.exact ? textin::open_map_exactly(source.folder, source.name)
                                      : textin::open_map(source.folder, source.name)};
    if (map.stream == nullptr) {
        report.message = "Can't find MAIN.MAP file!";
        return report;
    }
    report.found = true;
    Observer observer(map.stream, report, most_cells);
    const int32_t result = calculate(map.stream, observer);
    // Runs after the checksum has returned, as the mark and the result are known only then.
    observer.finish(result, map.stream->ended_at_mark());
    return report;
}

}  // namespace explain
