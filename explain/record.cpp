// The observer that records a run of the checksum for telmcksum-explain,
// and the run itself.
#include "explain/record.h"

#include <cstdint>
#include <string>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/diagnose.h"
#include "explain/explain.h"
#include "textin/map_stream.h"

namespace explain {

// Exactly one character may remain after trimming: " 1\r\n" leaves "1" and passes, while "10" and
// a blank line do not. The length is tested first, so text[begin] is not read when nothing
// remains.
bool looks_like_flag_line(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (end > begin && blank(text[end - 1]))
        --end;
    while (begin < end && blank(text[begin]))
        ++begin;
    return end - begin == 1 && (text[begin] == '0' || text[begin] == '1');
}

namespace {

// Each read becomes a Read in record_.last, and the next one begins where it ended. So line() must
// come before row() for the same row, and block() after the rows whose figures gather in block_.
// Sums are kept in two ways: exactly in 64 bits, and modulo 2^32 in record_.sum. The map, record
// and report must outlive the recorder.
class Recorder : public QuietObserver {
  public:
    // Every row comes as a line, with its text.
    static constexpr bool kTakesPlainRows = false;

    Recorder(textin::MapStream* map, Record& record, Report& report, uint64_t most_cells)
        : map_(map), record_(record), report_(report), most_cells_(most_cells) {}

    void line(MapPart section, int32_t layer, uint32_t row, const char* text) {
        Read read = begin_read(section, layer, row);
        read.delivered = text != nullptr;
        if (read.delivered) read.text = text;
        // More raw bytes than text means that the line end was shortened on reading, as CR LF is.
        if (read.ends_line())
            ++(read.raw() > read.text.size() ? record_.cr_lf_lines : record_.lf_lines);
        if (section == MapPart::kHeader) record_.header = read;
        if (section == MapPart::kSkipped) record_.skipped = read;
        record_.last = std::move(read);
    }

    void scan(MapPart section, int32_t layer, int result, int32_t first, int32_t second) {
        Read read = begin_read(section, layer, 0);
        read.is_scan = true;
        read.result = result;
        read.first = first;
        if (section == MapPart::kDimensions) {
            record_.width = first;
            record_.height = second;
            report_.dimension_numbers = result < 0 ? 0 : result;
            report_.width = first;
            report_.height = second;
            record_.dimensions = read;
        } else {
            record_.flag = read;
        }
        record_.last = std::move(read);
    }

    void dimensions(int32_t width, int32_t height) {
        BlockSum sum;
        sum.part = MapPart::kDimensions;
        sum.first_line = 1;
        sum.last_line = record_.skipped.line();
        sum.adds = static_cast<int64_t>(width) + height;
        // Adding as unsigned avoids signed overflow: 2147483647 and 1 give 2147483648, the same as
        // the exact figure, and add() then finds that it no longer fits a signed sum.
        add(sum, static_cast<uint32_t>(width) + static_cast<uint32_t>(height));
    }

    // The row just read passed; it adds `added`, counted exactly.
    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) {
        const Read& read = record_.last;
        if (block_.rows++ == 0) block_.first_line = read.line();
        block_.last_line = read.line();
        // The addend is taken as signed, so 0xFFFFFFFF counts as -1 in the exact sum.
        block_.adds += static_cast<int32_t>(added);
        if (!record_.flag_like_row && looks_like_flag_line(read.text))
            record_.flag_like_row = RowPlace{section, layer, row};
        if (section == MapPart::kTerrain) keep_terrain(read.text);
    }

    void layer(int32_t layer, bool present) {
        // A present layer is summed by block() after its rows; an absent one gets an entry here
        // that adds 0.
        if (present) return;
        BlockSum sum;
        sum.part = MapPart::kHexside;
        sum.layer = layer;
        sum.present = false;
        sum.flag_line = record_.flag.line_at_end();
        add(sum, 0);
    }

    void block(MapPart section, int32_t layer, uint32_t added) {
        BlockSum sum = block_;
        sum.part = section;
        sum.layer = layer;
        if (section == MapPart::kHexside) sum.flag_line = record_.flag.line_at_end();
        add(sum, added);
        block_ = BlockSum();
    }

    void failure(Message message) { record_.failure = message; }

    // After a failure, whether the data go on: only reading on tells, and
    // the verdict is already given.
    void finish() {
        // Both states are taken before the fgetc below, which may change them.
        record_.read_failed = textin::ferror(map_) != 0;
        record_.ended_at_mark = map_->ended_at_mark();
        if (!record_.failure) return;
        const int next = textin::fgetc(map_);
        const uint64_t now = map_->position().offset;
        // Input consumed on the way to the end counts as more data too, hence the comparison of
        // offsets.
        record_.more_data = next != textin::kEndOfInput || now > record_.last.end.offset;
        if (next == textin::kEndOfInput) record_.data_end = now;
    }

  private:
    Read begin_read(MapPart section, int32_t layer, uint32_t row) const {
        Read read;
        read.section = section;
        read.layer = layer;
        read.row = row;
        // This must run before record_.last is replaced: the end of that read is the beginning of
        // this one, so no byte falls between two reads.
        read.begin = record_.last.end;
        read.end = map_->position();
        read.after_piece = record_.last.is_piece();
        return read;
    }

    void keep_terrain(const std::string& text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const uint32_t cells = record_.width > 0 ? static_cast<uint32_t>(record_.width) : 0;
        // The row must hold at least as many characters as the width, since the loop does not
        // check. Unsigned bytes keep the index from going negative: 0xC4 is counted at 196. Rows
        // left out of the picture are counted too.
        for (uint32_t i = 0; i < cells; ++i)
            ++report_.terrain_counts[bytes[i]];
        if (most_cells_ == 0) return;
        // Only whole rows are kept. With a width of 400 and a limit of 1000, two rows fit; the
        // third would make 1200, so it and the rows after it are left out.
        if (report_.rows_left_out == 0 && report_.cells.size() + cells <= most_cells_) {
            report_.cells.insert(report_.cells.end(), bytes, bytes + cells);
            ++report_.cell_rows;
        } else {
            ++report_.rows_left_out;
        }
    }

    void add(BlockSum sum, uint32_t added) {
        // This must precede the change of record_.sum. From 2147483000, adding 1000 gives
        // 2147484000, past INT32_MAX, so the block wraps and sum_after is -2147483296. Only the
        // sum at the end of the block is tested, not those between its rows.
        const int64_t after = static_cast<int64_t>(static_cast<int32_t>(record_.sum)) + sum.adds;
        sum.wraps = after < INT32_MIN || after > INT32_MAX;
        record_.sum += added;
        sum.sum_after = static_cast<int32_t>(record_.sum);
        report_.exact_sum += sum.adds;
        report_.wrapped = report_.wrapped || sum.wraps;
        report_.blocks.push_back(sum);
    }

    textin::MapStream* map_;
    Record& record_;
    Report& report_;
    uint64_t most_cells_;
    BlockSum block_;
};

// The one map stream is closed however the explaining ends, so that the
// next map can be opened.
struct OpenMap {
    // Null when the map was not found. The struct must not be copied, since each copy would close
    // the stream again.
    textin::MapStream* stream;
    ~OpenMap() {
        if (stream != nullptr) textin::fclose(stream);
    }
};

std::string without_line_end(const char* message) {
    std::string text = message;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

std::string message_of(Message message) {
    return without_line_end(message_text(message));
}

Report explain_map(const std::string& path, const MapSource& source, uint64_t most_cells) {
    Report report;
    report.path = path;
    const OpenMap map = {source.exact ? textin::open_map_exactly(source.folder, source.name)
                                      : textin::open_map(source.folder, source.name)};
    if (map.stream == nullptr) {
        report.message = message_of(Message::kCantFind);
        return report;
    }
    report.found = true;
    Record record;
    Recorder recorder(map.stream, record, report, most_cells);
    const int32_t result = calculate(map.stream, recorder);
    // finish() reads on in the stream, so it comes after calculate, and before diagnose, which
    // needs the completed record.
    recorder.finish();
    diagnose(record, result, report);
    return report;
}

}  // namespace explain
