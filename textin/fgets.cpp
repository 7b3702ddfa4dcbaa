#include "textin/map_stream.h"

namespace textin {

namespace {
unsigned distance(const unsigned char* from, const void* to) {
    return static_cast<unsigned>(static_cast<const unsigned char*>(to) - from);
}
}  // namespace

// Copies whole runs of buffered bytes up to the line end, stopping only
// where a CR needs the carriage-return rule.
char* MapStream::get_line(char* line, int capacity) {
    begin_request();
    if (capacity <= 0) return nullptr;
    const unsigned room = static_cast<unsigned>(capacity) - 1;
    unsigned count = 0;
    bool met_end = false;
    while (count < room) {
        if (buffer_empty() && !fill()) {
            met_end = true;
            break;
        }
        unsigned run = static_cast<unsigned>(read_end_ - read_position_);
        if (run > room - count) run = room - count;
        const void* line_feed = __builtin_memchr(read_position_, '\n', run);
        if (line_feed != nullptr) run = distance(read_position_, line_feed) + 1;
        const void* carriage_return = __builtin_memchr(read_position_, '\r', run);
        if (carriage_return == nullptr) {
            __builtin_memcpy(line + count, read_position_, run);
            count += run;
            read_position_ += run;
            if (line_feed != nullptr) break;
            continue;
        }
        unsigned before = distance(read_position_, carriage_return);
        __builtin_memcpy(line + count, read_position_, before);
        count += before;
        read_position_ += before + 1;
        int c = next_byte();
        if (c == kEndOfInput) {
            met_end = true;
            break;
        }
        line[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (met_end && count == 0) return nullptr;
    line[count] = '\0';
    return line;
}

char* fgets(char* line, int capacity, MapStream* stream) {
    return stream->get_line(line, capacity);
}

}  // namespace textin
