// Whether the edits of --fix's changes make its copy: for each map file
// named, without guesses and with them, the edits of every change applied
// to the map's bytes (its text where it is UTF-16) give the copy's bytes
// exactly. The copy is written from the mended lines, which hold no more
// than the map; the language server applies the edits. Status 1 where a
// map's edits and copy differ, naming it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checksum/TelmCkSum.h"
#include "explain/fix/mend.h"
#include "tests/unit/test_support.h"

namespace {

bool read_whole(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

bool passes(const std::string& map) {
    textin::MapStream* stream = test_support::open_map(map);
    if (stream == nullptr) return false;
    const int32_t checksum = calculate(stream);
    textin::fclose(stream);
    return checksum != map_checksum::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int at = 1; at < argc; ++at) {
        std::string map;
        if (!read_whole(argv[at], map)) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[at]);
            status = 2;
            continue;
        }
        for (const bool guesses : {false, true}) {
            explain::fix::Mended mended;
            explain::fix::mend(map, passes(map), guesses, mended);
            std::vector<explain::fix::Edit> edits;
            for (const explain::fix::Change& change : mended.changes)
                edits.insert(edits.end(), change.edits.begin(), change.edits.end());
            if (explain::fix::applied(explain::fix::edited_bytes(map, mended), edits) !=
                explain::fix::copy_of(mended)) {
                std::fprintf(stderr, "%s: the edits do not make the copy%s\n", argv[at],
                             guesses ? " (with guesses)" : "");
                status = 1;
            }
        }
    }
    return status;
}
