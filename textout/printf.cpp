/*
 * Formats text straight into an output stream, character by character, and returns the count of
 * characters put. A stream without a buffer borrows a shared one for the call, and taking it back
 * sends the message.
 */
#include <stdarg.h>
#include <stdint.h>

#include "textout/output_stream.h"

namespace textout {

namespace {

// Shared by all calls; a message of more than 64 bytes, counting the CR added to each LF, goes out
// in several writes.
unsigned char message_buffer[kMessageCapacity];

int put_decimal(OutputStream* stream, int32_t value) {
    uint32_t magnitude = static_cast<uint32_t>(value);
    int written = 0;
    if (value < 0) {
        stream->put('-');
        // Negated as unsigned, since -2147483648 has no positive int32_t: its magnitude becomes
        // 2147483648, whose ten digits just fill the array.
        magnitude = 0u - magnitude;
        ++written;
    }
    char digits[10];
    int count = 0;
    // Runs at least once, so that 0 prints as "0". Digits come out lowest first, 123 as 3, 2, 1,
    // and are put in reverse.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    written += count;
    while (count > 0)
        stream->put(digits[--count]);
    return written;
}

int put_formatted(OutputStream* stream, const char* format, va_list arguments) {
    int written = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            written += put_decimal(stream, va_arg(arguments, int32_t));
            ++p;
            continue;
        }
        stream->put(*p);
        // An LF counts as one, though the stream sends CR LF.
        ++written;
    }
    return written;
}

// An unbuffered stream gathers the whole message first, so that it goes
// out in one write.
int put_message(OutputStream* stream, const char* format, va_list arguments) {
    if (!stream->is_unbuffered()) return put_formatted(stream, format, arguments);
    stream->lend_buffer(message_buffer, sizeof message_buffer);
    int written = put_formatted(stream, format, arguments);
    stream->take_back_buffer();
    return written;
}

}  // namespace

int printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = put_message(&standard_output, format, arguments);
    va_end(arguments);
    return written;
}

int fprintf(OutputStream* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = put_message(stream, format, arguments);
    va_end(arguments);
    return written;
}

}  // namespace textout
