/*
 * Keeps the output formats in one table and derives from it the lookup by name, the list of names
 * and the help text. The order of the rows is the order in which they are listed. Rows marked as
 * pictures are left out of the help, and out of the names unless every format is asked for.
 */
#include "explain/reports/formats.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace explain {

namespace {

constexpr Format kFormats[] = {
    {"text", "the report for people (the default)", make_text_writer},
    {"json",
     "the facts as one JSON document, an array with an\n"
     "object for each map (--json is the same)",
     make_json_writer},
    {"gnu",
     "one line for each failure and warning, PATH:LINE:COLUMN:\n"
     "error: MESSAGE: HINT, as editors' error lists read them",
     make_gnu_writer},
    {"svg", "the picture of the hex terrain map (SVG)", make_svg_writer, true},
    {"cells",
     "what each hexagon of that picture holds (JSON: its\n"
     "terrain, elevation and layer characters)",
     make_cells_writer, true},
};

}  // namespace

std::span<const Format> formats() {
    return kFormats;
}

const Format* format_named(std::string_view name) {
    for (const Format& format : kFormats)
        if (name == format.name) return &format;
    return nullptr;
}

std::string format_names(bool every) {
    std::vector<const char*> shown;
    for (const Format& format : kFormats)
        if (every || !format.picture) shown.push_back(format.name);
    std::string names;
    // The comparison with shown.back() is of pointers, not of text, which works because shown
    // holds the table's own pointers.
    for (const char* name : shown)
        names += (names.empty() ? "" : name == shown.back() ? " or " : ", ") + std::string(name);
    return names;
}

std::string formats_help() {
    std::size_t widest = 0;
    for (const Format& format : kFormats)
        if (!format.picture) widest = std::max(widest, std::strlen(format.name));
    // The longest name shown has 4 letters, so the help starts at column 2 + 9 + 4 + 2 = 17: "gnu"
    // is padded by 3 blanks and "text" by 2. The width covers each row printed below, so the
    // subtraction cannot go under zero.
    const std::size_t column = 2 + std::strlen("--format=") + widest + 2;
    std::string help;
    for (const Format& format : kFormats) {
        if (format.picture) continue;
        std::string line = std::string("  --format=") + format.name;
        line.append(column - line.size(), ' ');
        for (const char* c = format.help; *c != '\0'; ++c) {
            line += *c;
            if (*c == '\n') line.append(column, ' ');
        }
        help += line + "\n";
    }
    return help;
}

}  // namespace explain
