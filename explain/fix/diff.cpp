// The changes of a mended copy as a unified diff.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/fix/mend.h"
#include "explain/reports/text.h"

namespace explain::fix {

void unified_diff(const Mended& mended, const std::string& from, const std::string& to,
                  const std::function<void(std::string_view)>& put) {
    const Lines& before = mended.before;
    const auto changed = [&](std::size_t at) {
        return !mended.after[at] || !(*mended.after[at] == before[at]);
    };
    const auto shown_line = [](const Line& line) {
        return shown(std::string(line.text) + std::string(line.end));
    };
    constexpr std::size_t kContext = 3;
    // No hunk, no diff, as diff gives none for files that are the same.
    const std::string header = "--- " + shown_name(from) + "\n+++ " + shown_name(to) + "\n";
    bool any = false;
    // Where each line stands in the copy, from 1.
    std::vector<std::size_t> new_line(before.size() + 1, 1);
    for (std::size_t at = 0; at < before.size(); ++at)
        new_line[at + 1] = new_line[at] + (mended.after[at] ? 1 : 0);
    std::size_t at = 0;
    while (at < before.size()) {
        if (!changed(at)) {
            ++at;
            continue;
        }
        // A hunk: from the context before this change to the context after
        // the last change that lies within twice the context of the one
        // before it.
        const std::size_t begin = at >= kContext ? at - kContext : 0;
        std::size_t last = at;
        for (std::size_t next = at + 1; next < before.size() && next <= last + 2 * kContext; ++next)
            if (changed(next)) last = next;
        const std::size_t end = std::min(before.size(), last + 1 + kContext);
        const std::size_t new_count = new_line[end] - new_line[begin];
        // A range of no lines names the line before it, as diff does.
        const auto range = [](std::size_t first, std::size_t count) {
            return say("{},{}", count == 0 ? first - 1 : first, count);
        };
        if (!any) put(header);
        any = true;
        // Each line is given as it is made: a large map may change every row.
        put("@@ -" + range(begin + 1, end - begin) + " +" + range(new_line[begin], new_count) +
            " @@\n");
        for (std::size_t line = begin; line < end;) {
            if (!changed(line)) {
                put(" " + shown_line(before[line++]) + "\n");
                continue;
            }
            std::size_t run = line;
            while (run < end && changed(run))
                put("-" + shown_line(before[run++]) + "\n");
            for (; line < run; ++line)
                if (mended.after[line]) put("+" + shown_line(*mended.after[line]) + "\n");
        }
        at = end;
    }
}

std::string unified_diff(const Mended& mended, const std::string& from, const std::string& to) {
    std::string diff;
    unified_diff(mended, from, to, [&diff](std::string_view piece) { diff.append(piece); });
    return diff;
}

}  // namespace explain::fix
