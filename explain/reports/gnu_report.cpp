// The report for editors: one line for the failure and one for each
// warning, PATH:LINE:COLUMN: error: MESSAGE: HINT, which compilers write
// and editors' error lists read, so that a map maker lands on the line.
#include <cstdio>
#include <string>

#include "explain/reports/formats.h"
#include "explain/reports/names.h"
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

// A scan stopped after what it took of its line; a row is wrong as a
// whole. The editor opens the map where the first hint's edit belongs.
std::string failure_line(const std::string& file, const Failure& failure,
                         const std::string& message) {
    uint64_t at = failure.line;
    uint64_t column = failure.scanned ? failure.scanned->size() + 1 : 1;
    if (!failure.hints.empty() && failure.hints.front().line != 0 &&
        failure.hints.front().line != at) {
        at = failure.hints.front().line;
        column = 1;
    }
    std::string line = place(file, at, column) + ": error: " + message;
    if (!failure.hints.empty()) line += ": " + joined(failure.hints);
    return line;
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
        std::fputs((failure_line(file, *failure, report.message) + "\n").c_str(), out);
        // Each further failure where its edit belongs; one that stands for
        // everything after it where the reading goes out of step.
        for (const FurtherFailure& further : report.more_failures) {
            const std::string message = say("{} (failure {})", further.message, further.number);
            std::string line = failure_line(file, further.failure, message);
            if (further.shift)
                line = place(file, further.shift->line, 1) +
                       say(": error: out of step (failure {}): ", further.number) +
                       further.shift->text;
            std::fputs((line + "\n").c_str(), out);
        }
        if (report.more_failures_cut)
            std::fputs((place(file, report.more_failures.back().failure.line, 0) +
                        ": note: " + more_failures_words(report) + "\n")
                           .c_str(),
                       out);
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
