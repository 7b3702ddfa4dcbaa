// The least that the line interface costs: MAIN.MAP read in the tool's
// blocks, and for every line only what a line read, the measuring and a
// row sum must do (find the LF, find a CR before it, copy the line into a
// buffer of 256, strlen, add the row), with no stream state, no checks and
// no map structure. No reader of the map through fgets and strlen can be
// faster; the benchmark prints it beside the tool.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "checksum/row_values.h"
#include "textin/map_stream.h"

namespace {

constexpr unsigned kLineCapacity = textin::kWholeLineCopy;

// Room behind the block for a whole-line copy that starts near its end.
unsigned char block[textin::kBlockSize + kLineCapacity];
alignas(64) char line[kLineCapacity];

unsigned offset_of(const unsigned char* start, const void* found, unsigned otherwise) {
    return found != nullptr
               ? static_cast<unsigned>(static_cast<const unsigned char*>(found) - start)
               : otherwise;
}

}  // namespace

int main() {
    int map = open("MAIN.MAP", O_RDONLY);
    if (map < 0) {
        std::perror("MAIN.MAP");
        return 1;
    }
    std::uint64_t lines = 0;
    std::uint32_t sum = 0;
    unsigned kept = 0;  // the start of a line cut by the block's end
    for (;;) {
        ssize_t count = read(map, block + kept, textin::kBlockSize - kept);
        if (count <= 0) break;
        const unsigned char* next = block;
        const unsigned char* end = block + kept + count;
        for (;;) {
            const unsigned available = static_cast<unsigned>(end - next);
            const unsigned run = available < kLineCapacity - 1 ? available : kLineCapacity - 1;
            unsigned stop = offset_of(next, std::memchr(next, '\n', run), run);
            stop = offset_of(next, std::memchr(next, '\r', stop), stop);
            // A line end (CR LF counted whole) not yet in the block waits
            // for the next one.
            const bool carriage_return = stop < run && next[stop] == '\r';
            if (stop + (carriage_return ? 1 : 0) >= available) break;
            std::memcpy(line, next, kLineCapacity);
            unsigned consumed = stop;
            if (stop < run) {
                line[stop] = '\n';
                line[stop + 1] = '\0';
                consumed += carriage_return && next[stop + 1] == '\n' ? 2 : 1;
            } else {
                line[stop] = '\0';
            }
            const unsigned measured = textin::strlen(line);
            sum += row_values::hexside_value(reinterpret_cast<const unsigned char*>(line),
                                             static_cast<std::int32_t>(measured) - 1);
            next += consumed;
            ++lines;
        }
        kept = static_cast<unsigned>(end - next);
        std::memmove(block, next, kept);
    }
    close(map);
    std::printf("%llu lines, sum %u\n", static_cast<unsigned long long>(lines), sum);
    return 0;
}
