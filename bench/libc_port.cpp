// The checksum as a quick port would write it, on the C library's own
// fgets and fscanf: the yardstick for the benchmark. Text mode on POSIX
// leaves CR LF alone, so the port drops a CR before the LF itself.
// It takes the terrain weights from the same table as the tool, so that
// the comparison is between the two ways of reading the map. It judges
// the numbers that the scans find as the tool does. It opens MAIN.MAP by
// that name only, and leaves the end-of-file mark (0x1A), a CR that no LF
// follows and a failed read to the C library, which reads the first two as
// bytes like any other: the benchmark's maps are MAIN.MAP and hold none of
// them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rows/rows.h"

namespace {

bool read_line(char* line, std::FILE* map) {
    if (std::fgets(line, 256, map) == nullptr) return false;
    std::size_t length = std::strlen(line);
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    } else if (length >= 1 && line[length - 1] == '\r') {
        // A full buffer that ends in the CR of a CR LF.
        int next = std::getc(map);
        if (next == '\n')
            line[length - 1] = '\n';
        else
            std::ungetc(next, map);
    }
    return true;
}

int fail(const char* message) {
    std::fprintf(stderr, "%s", message);
    return -1;
}

int calculate(std::FILE* map) {
    char line[256];
    int width = 0, height = 0, flag = 0;
    if (!read_line(line, map)) return fail("EOF error!\n");
    const int dimensions = std::fscanf(map, "%d %d\n", &width, &height);
    if (dimensions == EOF) return fail("EOF error!\n");
    if (!read_line(line, map)) return fail("EOF error!\n");
    if (dimensions < 2) return fail("Map dimension error!\n");
    std::uint32_t sum = static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(height);
    for (int block = 0; block < 12; ++block) {
        if (block >= 2) {
            const int flags = std::fscanf(map, "%d", &flag);
            if (flags == EOF) return fail("EOF error!\n");
            if (!read_line(line, map)) return fail("EOF error!\n");
            if (flags == 0 || (flag != 0 && flag != 1))
                return fail("Hexside terrain flag error!\n");
            if (flag == 0) continue;
        }
        for (int row = 0; row < height; ++row) {
            if (!read_line(line, map)) return fail("EOF error!\n");
            if (std::strlen(line) != static_cast<std::size_t>(width) + 1)
                return fail(block == 0   ? "Hex terrain map error!\n"
                            : block == 1 ? "Elevation map error!\n"
                                         : "Hexside terrain map error!\n");
            for (int i = 0; i < width; ++i) {
                unsigned char c = static_cast<unsigned char>(line[i]);
                if (block == 0) sum += rows::kTerrainWeights.of[c];
                if (block >= 2) sum += static_cast<std::uint32_t>(static_cast<signed char>(c) - 32);
            }
        }
    }
    return static_cast<int>(sum);
}

}  // namespace

int main() {
    std::FILE* map = std::fopen("MAIN.MAP", "r");
    if (map == nullptr) return fail("Can't find MAIN.MAP file!\n");
    int checksum = calculate(map);
    if (checksum != -1) std::printf("Checksum:  %d\n", checksum);
    std::fclose(map);
    return checksum;
}
