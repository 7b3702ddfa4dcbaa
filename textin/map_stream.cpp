#include "textin/map_stream.h"
#include "platform/builtins.h"

namespace textin {

namespace {
constexpr int kCarriageReturn = '\r';
// How far ahead a line read or a scan has the mark looked for: a line and
// its CR LF, so that most lines need one search.
constexpr unsigned kMarkSearch = 512;
}  // namespace

bool MapStream::open(platform::Handle handle) {
    if (handle == platform::kInvalidHandle) {
        is_open_ = false;
        return false;
    }
    start(handle, nullptr, 0);
    return true;
}

bool MapStream::open_bytes(const unsigned char* bytes, uint64_t size) {
    static const unsigned char kNoBytes = 0;
    start(platform::kInvalidHandle, bytes != nullptr ? bytes : &kNoBytes, size);
    return true;
}

void MapStream::start(platform::Handle handle, const unsigned char* bytes, uint64_t size) {
    handle_ = handle;
    bytes_ = bytes;
    bytes_left_ = size;
    is_open_ = true;
    at_end_of_input_ = mark_seen_ = read_failed_ = false;
    read_position_ = read_end_ = data_end_ = storage_ + 1;
    offset_of_block_ = lines_ended_ = 0;
    tap_ = nullptr;
}

// A pushed-back byte stands in front of the block, one before its start.
Position MapStream::position() const {
    return {offset_of_block_ + static_cast<uint64_t>(read_position_ - storage_) - 1u, lines_ended_};
}

int MapStream::close() {
    is_open_ = false;
    if (bytes_ == nullptr) return platform::close(handle_);
    bytes_ = nullptr;
    return 0;
}

// A block as the file or the bytes give it: the count, 0 at the end, -1
// where the read failed.
int MapStream::read_block(unsigned char* block) {
    if (bytes_ == nullptr) return platform::read(handle_, block, kBlockSize);
    const unsigned count =
        bytes_left_ < kBlockSize ? static_cast<unsigned>(bytes_left_) : kBlockSize;
    builtins::copy(block, bytes_, count);
    bytes_ += count;
    bytes_left_ -= count;
    return static_cast<int>(count);
}

// Refills an empty buffer with the next block. A failed read ends the
// input for good: reading on would skip the bytes it lost, and a damaged
// map could pass. No block is read once the mark has been found.
bool MapStream::fill() {
    if (at_end_of_input_) return false;
    if (mark_seen_) {
        at_end_of_input_ = true;
        return false;
    }
    unsigned char* block = storage_ + 1;
    offset_of_block_ += static_cast<uint64_t>(read_end_ - block);
    read_position_ = read_end_ = data_end_ = block;
    int count = read_block(block);
    if (count <= 0) {
        read_failed_ = count < 0;
        at_end_of_input_ = true;
        return false;
    }
    read_end_ = block + count;
    if (tap_ != nullptr) tap_(tap_context_, block, static_cast<unsigned>(count), offset_of_block_);
    return true;
}

// Makes more bytes known to be data: the next stretch of the block is
// searched for the end-of-file mark, which ends the data there, or at the
// block's end the next block is read. False at the end of input.
bool MapStream::more() {
    if (data_end_ == read_end_ && !fill()) return false;
    unsigned stretch = static_cast<unsigned>(read_end_ - data_end_);
    if (stretch > kMarkSearch) stretch = kMarkSearch;
    const unsigned char* mark = builtins::find_byte(data_end_, rows::kEndOfFileMark, stretch);
    if (mark == nullptr) {
        data_end_ += stretch;
        return true;
    }
    read_end_ = data_end_ += mark - data_end_;
    mark_seen_ = true;
    return read_position_ < data_end_ || fill();
}

int MapStream::next_byte() {
    if (read_position_ == data_end_ && !more()) return kEndOfInput;
    return *read_position_++;
}

// The byte after a CR is delivered as it is, even a second CR.
int MapStream::get_char() {
    int c = next_byte();
    if (c == kCarriageReturn) c = next_byte();
    if (c == '\n') ++lines_ended_;
    return c;
}

int MapStream::unget_char(int c) {
    if (c == kEndOfInput || read_position_ == storage_) return kEndOfInput;
    if (c == '\n') --lines_ended_;
    *--read_position_ = static_cast<unsigned char>(c);
    return static_cast<unsigned char>(c);
}

}  // namespace textin
