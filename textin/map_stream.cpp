#include "textin/map_stream.h"
#include "platform/builtins.h"

namespace textin {

namespace {
constexpr unsigned char kEndOfFileMark = 0x1A;
constexpr int kCarriageReturn = '\r';
}  // namespace

bool MapStream::open(const char* folder, const char* name) {
    handle_ = platform::open_for_reading(folder, name);
    is_open_ = handle_ != platform::kInvalidHandle;
    if (!is_open_) return false;
    at_end_of_input_ = mark_seen_ = false;
    read_position_ = read_end_ = storage_ + 1;
    offset_of_block_ = lines_ended_ = 0;
    return true;
}

// A pushed-back byte stands in front of the block, one before its start.
Position MapStream::position() const {
    return {offset_of_block_ + static_cast<uint64_t>(read_position_ - storage_) - 1u, lines_ended_};
}

int MapStream::close() {
    is_open_ = false;
    return platform::close(handle_);
}

// Refills an empty buffer with the next block. The bytes from the first
// end-of-file mark on are never delivered, so the file is not read past a
// block that holds one. A failed read ends the input for good: reading on
// would skip the bytes it lost, and a damaged map could pass.
bool MapStream::fill() {
    if (at_end_of_input_) return false;
    if (mark_seen_) {
        at_end_of_input_ = true;
        return false;
    }
    unsigned char* block = storage_ + 1;
    offset_of_block_ += static_cast<uint64_t>(read_end_ - block);
    read_position_ = read_end_ = block;
    int count = platform::read(handle_, block, kBlockSize);
    if (count < 0) {
        at_end_of_input_ = true;
        return false;
    }
    const unsigned char* mark =
        builtins::find_byte(block, kEndOfFileMark, static_cast<unsigned>(count));
    if (mark != nullptr) {
        mark_seen_ = true;
        count = static_cast<int>(mark - block);
    }
    if (count == 0) {
        at_end_of_input_ = true;
        return false;
    }
    read_position_ = block;
    read_end_ = block + count;
    return true;
}

int MapStream::next_byte() {
    if (buffer_empty() && !fill()) return kEndOfInput;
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
