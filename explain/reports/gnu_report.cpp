// The report for editors: one line for the failure and one for each
// warning, PATH:LINE:COLUMN: error: MESSAGE: HINT, which compilers write
// and editors' error lists read, so that a map maker lands on the line.
#include <cstdio>
#include <string>

#include "explain/reports/formats.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"

namespace explain {

namespace {

std::string place(const std::string& file, uint64_t line, uint64_t column) {
    if (line == 0) return file;
    if (column == 0) return say("{}:{}", file, line);
    return say("{}:{}:{}", file, line, column);
}

std::string joined(const std::vector<Hint>& hints) {
    std::string text;
    for (const Hint& hint : hints)
        text += (text.empty() ? "" : "; ") + hint.text;
    return text;
}

}  // namespace

void write_gnu(std::FILE* out, const Report& report) {
    const std::string file = shown_name(report.map_file);
    if (!report.found) {
        std::fputs(
            (file + ": error: " + report.message + ": " + joined(report.not_found_hints) + "\n")
                .c_str(),
            out);
        return;
    }
    if (const auto& failure = report.failure) {
        // A scan stopped after what it took of its line; a row is wrong as
        // a whole.
        uint64_t at = failure->line;
        uint64_t column = failure->scanned ? failure->scanned->size() + 1 : 1;
        // The editor opens the map where the first hint's edit belongs.
        if (!failure->hints.empty() && failure->hints.front().line != 0 &&
            failure->hints.front().line != at) {
            at = failure->hints.front().line;
            column = 1;
        }
        std::string line = place(file, at, column) + ": error: " + report.message;
        if (!failure->hints.empty()) line += ": " + joined(failure->hints);
        std::fputs((line + "\n").c_str(), out);
    }
    for (const Hint& warning : report.warnings)
        std::fputs((place(file, warning.line, warning.column) + ": warning: " + warning.text + "\n")
                       .c_str(),
                   out);
}

namespace {

class GnuWriter : public Writer {
  public:
    void map(std::FILE* out, const Explained& map) override { write_gnu(out, map.report); }
};

}  // namespace

std::unique_ptr<Writer> make_gnu_writer() {
    return std::make_unique<GnuWriter>();
}

}  // namespace explain
