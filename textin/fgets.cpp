#include "platform/builtins.h"
#include "textin/map_stream.h"

namespace textin {

namespace {

// The index of the first LF or CR among `count` bytes, or `count`.
unsigned find_line_stop(const unsigned char* bytes, unsigned count) {
    const unsigned char* line_feed = builtins::find_byte(bytes, '\n', count);
    if (line_feed != nullptr) count = static_cast<unsigned>(line_feed - bytes);
    const unsigned char* carriage_return = builtins::find_byte(bytes, '\r', count);
    return carriage_return != nullptr ? static_cast<unsigned>(carriage_return - bytes) : count;
}
}  // namespace

// Copies whole runs of buffered bytes up to the line end, stopping only
// where a CR needs the carriage-return rule. What the read did is kept in
// line_facts_: a few stores a line, and one in the CR path.
char* MapStream::get_line(char* line, int capacity) {
    if (capacity <= 0) return nullptr;
    LineFacts& facts = line_facts_;
    facts = {LineFacts::End::kFull, false, 0, 0, 0};
    const unsigned room = static_cast<unsigned>(capacity) - 1;
    unsigned count = 0;
    bool met_end = false;
    while (count < room) {
        if (read_position_ == data_end_ && !more()) {
            met_end = true;
            break;
        }
        unsigned run = static_cast<unsigned>(data_end_ - read_position_);
        if (run > room - count) run = room - count;
        const unsigned stop = find_line_stop(read_position_, run);
        builtins::copy(line + count, read_position_, stop);
        count += stop;
        read_position_ += stop;
        if (stop == run) continue;
        if (*read_position_ == '\n') {
            ++read_position_;
            line[count++] = '\n';
            ++lines_ended_;
            facts.end = LineFacts::End::kLineFeed;
            break;
        }
        // The CR is dropped; the byte after it is taken as it is.
        ++read_position_;
        int c = next_byte();
        if (c == '\n') {
            facts.cr_line_end = true;
        } else if (facts.lone_crs++ == 0) {
            facts.first_lone_cr = static_cast<uint16_t>(count);
        }
        if (c == kEndOfInput) {
            met_end = true;
            break;
        }
        line[count++] = static_cast<char>(c);
        if (c == '\n') {
            ++lines_ended_;
            facts.end = LineFacts::End::kLineFeed;
            break;
        }
    }
    if (met_end)
        facts.end = mark_seen_ ? LineFacts::End::kEndOfFileMark : LineFacts::End::kEndOfData;
    facts.stored = static_cast<uint16_t>(count);
    if (met_end && count == 0) return nullptr;
    line[count] = '\0';
    return line;
}

char* fgets(char* line, int capacity, MapStream* stream) {
    return stream->get_line(line, capacity);
}

}  // namespace textin
