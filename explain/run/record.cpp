// The observer that records a run of the checksum for telmcksum-explain,
// and the reading that drives it.
#include "explain/run/record.h"
#include "explain/run/reading.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"
#include "explain/run/characters.h"
#include "explain/run/places.h"
#include "explain/run/plain_run.h"
#include "explain/run/read_on.h"
#include "explain/run/tally.h"
#include "explain/run/tee.h"
#include "textin/map_stream.h"

namespace explain {

bool looks_like_flag_line(std::string_view text) {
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

class Recorder : public QuietObserver {
  public:
    // The plain rows come in runs, their bytes from the window; every other
    // row as a line, with its text.
    static constexpr bool kTakesPlainRows = true;

    Recorder(textin::MapStream* map, Record& record, Report& report)
        : map_(map), record_(record), report_(report) {
        map_->set_tap(&Recorder::took, this);
    }

    void line(MapPart section, int32_t layer, uint32_t row, const char* text,
              const textin::LineFacts& facts) {
        Read read = begin_read(section, layer, row);
        read.delivered = text != nullptr;
        if (read.delivered) read.text = text;
        read.facts = facts;
        if (section == MapPart::kHeader || section == MapPart::kSkipped) {
            read.bytes = bytes_of(read);
            (section == MapPart::kHeader ? record_.header : record_.skipped) = read;
            if (read.delivered) report_.layout.push_back(line_place(section, 0, read));
        }
        in_block_ = section == MapPart::kTerrain || section == MapPart::kElevation ||
                    section == MapPart::kHexside;
        record_.last = std::move(read);
    }

    void scan(MapPart section, int32_t layer, int result, int32_t first, int32_t second) {
        Read read = begin_read(section, layer, 0);
        read.is_scan = true;
        read.result = result;
        read.first = first;
        read.bytes = bytes_of(read);
        if (section == MapPart::kDimensions) {
            record_.width = first;
            record_.height = second;
            report_.dimension_numbers = result < 0 ? 0 : result;
            report_.width = first;
            report_.height = second;
            for (const Place& place : number_places(read, result))
                report_.layout.push_back(place);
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
        add(sum, static_cast<uint32_t>(width) + static_cast<uint32_t>(height));
    }

    // The row just read passed; it adds `added`, counted exactly.
    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) {
        const Read& read = record_.last;
        if (block_.rows == 0) rows_ = {section, layer, read.line(), 0, read.begin.offset, 0, 0};
        take_rows(read.end, 1, line_place(section, layer, read).last_line);
        if (block_.rows++ == 0) block_.first_line = read.line();
        block_.last_line = read.line();
        block_.adds += static_cast<int32_t>(added);
        if (!record_.flag_like_row && looks_like_flag_line(read.text))
            record_.flag_like_row = RowPlace{section, layer, row};
        const std::string_view cells(read.text.data(), cells_per_row());
        if (section == MapPart::kTerrain) characters_.count_terrain(cells, read.line());
        if (section == MapPart::kHexside) characters_.note_control_bytes(cells, read.line());
    }

    // The rows of a run, as row() would have been told of each: where they
    // lie, what they add without wrapping, what their characters are; the
    // last of them becomes the last read.
    void plain_rows(MapPart section, int32_t layer, uint32_t first, uint32_t count,
                    uint32_t added) {
        if (count == 0) return;
        const textin::Position begin = record_.last.end;
        const textin::Position end = map_->position();
        // The rows lie in the block last read, which the window holds whole.
        const PlainRun run = {reinterpret_cast<const unsigned char*>(
                                  window_.data() + (begin.offset - window_offset_)),
                              static_cast<std::size_t>(end.offset - begin.offset), count,
                              cells_per_row()};
        if (block_.rows == 0)
            rows_ = {section, layer, begin.lines_ended + 1, 0, begin.offset, 0, 0};
        take_rows(end, count, end.lines_ended);
        if (block_.rows == 0) block_.first_line = begin.lines_ended + 1;
        block_.rows += count;
        block_.last_line = end.lines_ended;
        block_.adds += exact_sum(run, row_kind_of(section), added);
        if (!record_.flag_like_row)
            if (const auto row = first_flag_like_row(run))
                record_.flag_like_row = RowPlace{section, layer, first + *row};
        const uint64_t first_line = begin.lines_ended + 1;
        uint64_t letters[kTalliedLetters];
        if (section == MapPart::kTerrain && count_terrain_letters(run, letters)) {
            for (std::size_t k = 0; k < kTalliedLetters; ++k)
                report_.terrain_counts[kLetterCodes.of[k]] += letters[k];
        } else if (section == MapPart::kTerrain) {
            run.for_each_row([&](std::string_view cells, uint32_t row) {
                characters_.count_terrain(cells, first_line + row);
                return true;
            });
        }
        if (section == MapPart::kHexside &&
            count_control_bytes(run.bytes, run.size) != run.line_ends())
            run.for_each_row([&](std::string_view cells, uint32_t row) {
                characters_.note_control_bytes(cells, first_line + row);
                return true;
            });
        record_.last = last_plain_row(run, section, layer, first + count - 1, end);
    }

    void layer(int32_t layer, bool present) {
        report_.layout.push_back(flag_place(record_.flag, record_.last));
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
        if (rows_.rows != 0) report_.layout.push_back(rows_);
        rows_ = Place();
        in_block_ = false;
    }

    void failure(Message message) {
        record_.failure = message;
        // In a block, the last read is the row it fails in.
        if (const Read& last = record_.last; in_block_ && last.delivered) {
            if (rows_.rows == 0)
                rows_ = {last.section, last.layer, last.line(), 0, last.begin.offset, 0, 0};
            take_rows(last.end, 1, line_place(last.section, last.layer, last).last_line);
        }
        if (in_block_ && rows_.rows != 0) report_.layout.push_back(rows_);
        in_block_ = false;
        record_.block_first_line = block_.rows != 0 ? block_.first_line : 0;
    }

    // After a failure, whether the data go on: only reading on tells, and
    // the verdict is already given.
    void finish() {
        record_.read_failed = textin::ferror(map_) != 0;
        record_.ended_at_mark = map_->ended_at_mark();
        // What stands after the last read, as far as the stream holds it
        // (a look that reads nothing, as below): the text after a passing
        // map's last layer, the line after a failing one's last read.
        record_.bytes_after.clear();
        const uint64_t from = map_->position().offset;
        if (map_->data_left() && from >= window_offset_) {
            record_.bytes_after = window_.substr(
                std::min<std::size_t>(window_.size(), from - window_offset_), kBytesKept);
            record_.bytes_after.erase(
                std::min(record_.bytes_after.find('\x1a'), record_.bytes_after.size()));
        }
        if (!record_.failure) return;
        record_.last.bytes = bytes_of(record_.last);
        // A look that reads nothing: a character read and pushed back would
        // lose a CR that follows a CR, as the line read drops it once more.
        record_.more_data = map_->data_left();
        if (!record_.more_data) record_.data_end = map_->position().offset;
    }

  private:
    void take_rows(const textin::Position& end, uint32_t count, uint64_t last_line) {
        rows_.rows += count;
        rows_.end = end.offset;
        rows_.last_line = last_line;
    }

    Read begin_read(MapPart section, int32_t layer, uint32_t row) const {
        Read read;
        read.section = section;
        read.layer = layer;
        read.row = row;
        read.begin = record_.last.end;
        read.end = map_->position();
        read.after_piece = record_.last.is_piece();
        return read;
    }

    // Each block as it comes from the file, with the end of the one before
    // it, so that the bytes of any read that ends in it are at hand.
    static void took(void* context, const unsigned char* bytes, unsigned count, uint64_t offset) {
        auto& recorder = *static_cast<Recorder*>(context);
        std::string& window = recorder.window_;
        const std::size_t kept = std::min(window.size(), kBytesKept);
        window.erase(0, window.size() - kept);
        window.append(reinterpret_cast<const char*>(bytes), count);
        recorder.window_offset_ = offset - kept;
        if (offset == 0)
            recorder.record_.file_start.assign(reinterpret_cast<const char*>(bytes),
                                               std::min<std::size_t>(count, kBytesKept));
    }

    std::string bytes_of(const Read& read) const {
        const uint64_t window_end = window_offset_ + window_.size();
        const uint64_t end = std::min(read.end.offset, window_end);
        uint64_t begin = std::max(read.begin.offset, window_offset_);
        if (end - std::min(begin, end) > kBytesKept) begin = end - kBytesKept;
        if (begin >= end) return std::string();
        return window_.substr(begin - window_offset_, end - begin);
    }

    // The run's last row, as a line read of it records.
    Read last_plain_row(const PlainRun& run, MapPart section, int32_t layer, uint32_t row,
                        const textin::Position& end) const {
        const bool cr_line_end = run.size >= 2 && run.bytes[run.size - 2] == '\r';
        const std::size_t row_bytes = run.cells + (cr_line_end ? 2u : 1u);
        Read read;
        read.section = section;
        read.layer = layer;
        read.row = row;
        read.begin = {end.offset - row_bytes, end.lines_ended - 1};
        read.end = end;
        read.after_piece = run.count == 1 && record_.last.is_piece();
        read.delivered = true;
        read.text.assign(reinterpret_cast<const char*>(run.bytes + run.size - row_bytes),
                         run.cells);
        read.text += '\n';
        read.facts = {textin::LineFacts::End::kLineFeed, cr_line_end,
                      static_cast<uint16_t>(run.cells + 1), 0, 0};
        return read;
    }

    // The characters of a row that counts: W, or none when W is not
    // positive.
    uint32_t cells_per_row() const {
        return record_.width > 0 ? static_cast<uint32_t>(record_.width) : 0;
    }

    void add(BlockSum sum, uint32_t added) {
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
    BlockSum block_;
    // Where the rows of the block being read lie.
    Place rows_;
    // A row of a block has been read, and the block is not yet read to
    // its end.
    bool in_block_ = false;
    // The file's bytes from window_offset_ on, up to the end of the block
    // last read.
    std::string window_;
    uint64_t window_offset_ = 0;
    CharacterNotes characters_{report_};
};

}  // namespace

std::string message_of(Message message) {
    std::string text = message_text(message);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

namespace {

// The picture's keeper, as an observer of the run: told of each row that
// passes and of the failure, after the recorder.
struct PictureObserver : QuietObserver {
    static constexpr bool kTakesPlainRows = false;
    PictureSink& sink;

    explicit PictureObserver(PictureSink& sink) : sink(sink) {}
    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) {
        sink.row(section, layer, row, added);
    }
    void failure(Message message) { sink.failure(message); }
};

}  // namespace

struct Reading::State {
    State(textin::MapStream* map, Report& report) : map(map), recorder(map, record, report) {}
    textin::MapStream* map;
    Record record;
    Recorder recorder;
};

Reading::Reading(textin::MapStream* map, Report& report)
    : state_(std::make_unique<State>(map, report)), report_(report) {}

Reading::~Reading() = default;

const Record& Reading::record() const {
    return state_->record;
}

// The verdict and the first failure come from the run alone.
int32_t Reading::run(PictureSink* picture) {
    picture_ = picture;
    Recorder& recorder = state_->recorder;
    int32_t result = 0;
    if (picture_ == nullptr) {
        result = calculate(state_->map, recorder);
    } else {
        PictureObserver told(*picture_);
        Tee<Recorder, PictureObserver> both = {recorder, told};
        result = calculate(state_->map, both);
    }
    recorder.finish();
    return result;
}

void Reading::read_on(const std::function<Failure()>& describe) {
    Recorder& recorder = state_->recorder;
    ReadOnHooks hooks = {
        [&](MapPart section, int32_t layer, uint32_t row, const char* text,
            const textin::LineFacts& facts) { recorder.line(section, layer, row, text, facts); },
        [&](MapPart section, int32_t layer, int result, int32_t first) {
            recorder.scan(section, layer, result, first, 0);
        },
        [&] { recorder.finish(); }, nullptr, describe};
    if (picture_ != nullptr)
        hooks.past_failure = [&](const Read& read) { return picture_->past_failure(read); };
    explain::read_on(state_->map, state_->record, report_, hooks);
}

}  // namespace explain
