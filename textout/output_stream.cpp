/*
 * Turns characters into bytes and gathers them in a buffer until it is full, a line ends or a
 * flush is asked for. Without a buffer each byte is a write of its own.
 */
#include "textout/output_stream.h"

namespace textout {

namespace {
unsigned char standard_output_buffer[kStandardOutputCapacity];

void flush_standard_output() {
    standard_output.flush();
}
}  // namespace

OutputStream standard_output(platform::kStandardOutput, standard_output_buffer,
                             kStandardOutputCapacity);
OutputStream standard_error(platform::kStandardError, nullptr, 0);

void OutputStream::write(const unsigned char* bytes, unsigned count) {
    // A failed write loses its bytes and nothing else.
    platform::write(handle_, bytes, count);
}

void OutputStream::flush() {
    if (count_ == 0) return;
    write(buffer_, count_);
    count_ = 0;
}

void OutputStream::store(unsigned char byte) {
    if (buffer_ == nullptr) {
        write(&byte, 1);
        return;
    }
    if (buffering_ == Buffering::kUndecided) {
        buffering_ = platform::is_console(handle_) ? Buffering::kLine : Buffering::kFull;
        // Buffered output would be lost at exit without this; it is registered when the first byte
        // settles the buffering.
        if (handle_ == platform::kStandardOutput) platform::at_exit(flush_standard_output);
    }
    if (buffering_ == Buffering::kFull) {
        // Flushing before the store lets an exactly full buffer wait for the next byte.
        if (count_ == capacity_) flush();
        buffer_[count_++] = byte;
        return;
    }
    // There is room here, because this mode flushes as soon as the buffer fills.
    buffer_[count_++] = byte;
    if (byte == '\n' || count_ == capacity_) flush();
}

void OutputStream::put(char c) {
    if (c == '\n') store('\r');
    store(static_cast<unsigned char>(c));
}

void OutputStream::lend_buffer(unsigned char* buffer, unsigned capacity) {
    buffer_ = buffer;
    capacity_ = capacity;
    count_ = 0;
    // Set outright, so that a line feed does not split the message, even on a console.
    buffering_ = Buffering::kFull;
}

void OutputStream::take_back_buffer() {
    // Must come first, while the buffer is still known.
    flush();
    buffer_ = nullptr;
    capacity_ = 0;
    buffering_ = Buffering::kUndecided;
}

}  // namespace textout
