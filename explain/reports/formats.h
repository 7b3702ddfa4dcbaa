// The output formats of the reports, as one table: each row gives the
// format's name (--format=NAME), its line of help and what makes its
// writer, so that the option parser and --help are made from it. Adding a
// format is a writer in a file of its own and a row here.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "explain/explain.h"

namespace explain {

// Writes the reports on a run's maps, in the order of the paths.
class Writer {
  public:
    virtual ~Writer() = default;
    virtual void begin(std::FILE*) {}
    // One map's report, made whole before any of it is written.
    virtual void map(std::FILE* out, const Explained& map) = 0;
    virtual void end(std::FILE*) {}
};

struct Format {
    const char* name;
    // Its help, in lines of at most 60 characters.
    const char* help;
    std::unique_ptr<Writer> (*make)();
    // It draws the picture of one map, and is written to a file.
    bool picture = false;
};

// The formats, the default first.
std::span<const Format> formats();
// The format named so, or null.
const Format* format_named(std::string_view name);
// The names of the formats for standard output, or of every format (for a
// file): "text, json or gnu".
std::string format_names(bool every);
// The help lines of the formats for standard output, as --help shows them.
std::string formats_help();

// The writers of the rows.
std::unique_ptr<Writer> make_text_writer();
std::unique_ptr<Writer> make_json_writer();
std::unique_ptr<Writer> make_gnu_writer();
std::unique_ptr<Writer> make_svg_writer();
std::unique_ptr<Writer> make_cells_writer();

}  // namespace explain
