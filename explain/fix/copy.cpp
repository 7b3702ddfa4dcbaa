// The copy of a mended map, written from its lines, and the edits of its
// changes applied, which give the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/fix/mend.h"

namespace explain::fix {

void put_copy(const Mended& mended, const std::function<void(std::string_view)>& put) {
    for (const CopyLine& line : mended.after)
        if (line) {
            put(line->text);
            put(line->end);
        }
    put(mended.tail);
}

bool all_certain(const Mended& mended) {
    return mended.changes.guesses() == 0;
}

bool write_copy(std::FILE* out, const Mended& mended) {
    bool written = true;
    // An empty view may hold no pointer, which fwrite may not be given.
    put_copy(mended, [out, &written](std::string_view bytes) {
        written =
            (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()) &&
            written;
    });
    return written;
}

std::string applied(std::string_view bytes, const std::vector<Edit>& edits) {
    std::vector<const Edit*> sorted;
    sorted.reserve(edits.size());
    for (const Edit& edit : edits)
        sorted.push_back(&edit);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Edit* one, const Edit* two) { return one->offset < two->offset; });
    std::string out;
    out.reserve(bytes.size());
    uint64_t at = 0;
    for (const Edit* edit : sorted) {
        out.append(bytes.substr(at, edit->offset - at));
        out.append(edit->text);
        at = edit->offset + edit->length;
    }
    out.append(bytes.substr(at));
    return out;
}

std::string_view edited_bytes(std::string_view map, const Mended& mended) {
    return mended.from_utf16 ? std::string_view(mended.text) : map;
}

std::string copy_of(const Mended& mended) {
    std::string copy;
    put_copy(mended, [&copy](std::string_view bytes) { copy.append(bytes); });
    return copy;
}

}  // namespace explain::fix
