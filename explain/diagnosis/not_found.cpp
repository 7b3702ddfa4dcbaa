/*
 * Turns a failed search for the map into hints that a user can act on. It starts with the plain
 * statement that no map was found, then, if the map was looked up by name, goes through the folder
 * in name order and compares lower-cased names. A folder that bears the map's name and a file
 * whose name is a near miss both add a hint; the wording for a near miss can also be asked for
 * alone.
 */
#include "explain/diagnosis/not_found.h"

#include <algorithm>
#include <optional>

#include "explain/host/host.h"
#include "explain/reports/names.h"
#include "explain/reports/text.h"
#include "explain/run/paths.h"

namespace explain {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = lower(c);
    return out;
}

// The size test comes first, as the subtraction would wrap for a text shorter than the ending.
bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::optional<std::string> misnamed_words(std::string_view file_name) {
    const std::string name = lowered(file_name);
    // A search at position 0 tests just the start of the name: "main.txt" goes on to the hint,
    // "mainland.txt" does not.
    if (is_map_name(name) || (name != "main" && name.rfind("main.", 0) != 0)) return std::nullopt;
    const std::string editor =
        ends_with(name, ".txt")
            ? " (an editor added \".txt\": in its Save As, choose \"All files\" as the type and "
              "write the name as MAIN.MAP; in Windows Explorer, turn on View > File name "
              "extensions to see it)"
            : "";
    return say(
        "\"{}\" is not named MAIN.MAP, so the tool does not read it: rename it to "
        "MAIN.MAP{}",
        shown_name(file_name), editor);
}

std::vector<Hint> not_found_hints(const char* folder, bool looked_up) {
    std::vector<Hint> hints = {
        {HintKind::kNoMapFile,
         "no regular file main.map, in any letter case, can be read in this folder"}};
    if (!looked_up) return hints;
    std::vector<host::FolderEntry> entries = host::entries_of(folder != nullptr ? folder : ".");
    // Sorting gives the hints the same order whatever order the platform lists the folder in.
    std::sort(entries.begin(), entries.end(),
              [](const host::FolderEntry& one, const host::FolderEntry& two) {
                  return one.name < two.name;
              });
    for (const host::FolderEntry& entry : entries) {
        const std::string name = lowered(entry.name);
        if (entry.is_folder && is_map_name(name)) {
            hints.push_back({HintKind::kMapIsFolder,
                             say("\"{}\" is a folder, and the tool reads only a file of that "
                                 "name: put the map file itself here, named MAIN.MAP",
                                 shown_name(entry.name))});
        } else if (!entry.is_folder) {
            if (std::optional<std::string> words = misnamed_words(entry.name))
                hints.push_back({HintKind::kMapMisnamed, std::move(*words)});
        }
    }
    return hints;
}

}  // namespace explain
