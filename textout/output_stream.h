// The two text-mode output streams. Every LF goes out as CR LF; standard
// output is line-buffered on the console and fully buffered otherwise;
// standard error is unbuffered, yet each message reaches it in one write.
#pragma once

#include "platform/platform.h"

namespace textout {

// Standard output holds 16,384 bytes, as on DOS. Standard error is
// unbuffered; each message is gathered in a buffer of its own first, and the
// longest, with its CR LF, takes 29 bytes.
constexpr unsigned kStandardOutputCapacity = 16384;
constexpr unsigned kMessageCapacity = 64;

class OutputStream {
  public:
    // A stream with a buffer picks line or full buffering at its first
    // character; one without is unbuffered.
    constexpr OutputStream(platform::Handle handle, unsigned char* buffer, unsigned capacity)
        : handle_(handle), buffer_(buffer), capacity_(capacity) {}

    void put(char c);
    void flush();

    // Lends an unbuffered stream a buffer for the length of one message.
    bool is_unbuffered() const { return buffer_ == nullptr; }
    void lend_buffer(unsigned char* buffer, unsigned capacity);
    void take_back_buffer();

  private:
    enum class Buffering { kUndecided, kLine, kFull };

    void store(unsigned char byte);
    void write(const unsigned char* bytes, unsigned count);

    platform::Handle handle_;
    unsigned char* buffer_;
    unsigned capacity_;
    unsigned count_ = 0;
    Buffering buffering_ = Buffering::kUndecided;
};

extern OutputStream standard_output;
extern OutputStream standard_error;

// "%d" takes a signed 32-bit value; every other byte is written as it is.
int printf(const char* format, ...);
int fprintf(OutputStream* stream, const char* format, ...);

}  // namespace textout
