// telmcksum-explain: where a map fails and why, or what each block of it
// adds to the checksum; the verdict is always the tool's own.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "explain/explain.h"
#include "explain/host/host.h"
#include "explain/picture/picture_file.h"
#include "explain/reports/formats.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "explain/run/paths.h"

namespace {

constexpr char kProgram[] = "telmcksum-explain";
constexpr int kAllPass = 0;
constexpr int kSomeFail = 1;
constexpr int kTrouble = 2;

constexpr char kUsage[] =
    "Usage: telmcksum-explain [OPTION]... [PATH]...\n"
    "Tells where a map fails and why, or what each block of it adds to the\n"
    "checksum, with the verdict, checksum and return code of telmcksum itself.\n"
    "Each PATH is a map file of any name, or a folder whose MAIN.MAP (in any\n"
    "letter case) is found as telmcksum finds it; no PATH means the current\n"
    "folder.\n"
    "\n";

constexpr char kOptions[] =
    "  --json         the same as --format=json\n"
    "  --strict       any warning makes the exit status 1\n"
    "  --svg FILE     draw the hex terrain map of the one PATH in FILE (SVG)\n"
    "  --cells FILE   write what each hexagon of that picture holds in FILE\n"
    "                 (JSON: its terrain, elevation and layer characters)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every map passes, 1 when any fails (or, with --strict,\n"
    "has a warning), 2 for a usage error or a PATH that cannot be read.\n";

// A name that is given or found is shown so that it cannot drive the
// terminal.
void complain(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, explain::shown_name(subject).c_str(),
                 reason.c_str());
}

int usage_error(const std::string& subject, const std::string& reason) {
    complain(subject, reason);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kTrouble;
}

struct Options {
    const explain::Format* format = &explain::formats().front();
    bool strict = false;
    std::optional<std::string> svg;
    std::optional<std::string> cells;
    std::vector<std::string> paths;

    // The files drawn for the one PATH, each with what writes it.
    using Writer = void (*)(std::ostream&, const explain::Report&);
    std::vector<std::pair<std::string, Writer>> pictures() const {
        std::vector<std::pair<std::string, Writer>> all;
        if (svg) all.emplace_back(*svg, explain::write_svg);
        if (cells) all.emplace_back(*cells, explain::write_cells);
        return all;
    }
};

// A usage error's exit status, or nothing when the run goes on.
std::optional<int> parse(int argc, char** argv, Options& options) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(explain::formats_help().c_str(), stdout);
            std::fputs(kOptions, stdout);
            return kAllPass;
        } else if (argument == "--version") {
            std::printf("%s (telmcksum) %s\n", kProgram, TELMCKSUM_VERSION);
            return kAllPass;
        } else if (argument == "--json") {
            options.format = explain::format_named("json");
        } else if (argument.rfind("--format=", 0) == 0) {
            options.format = explain::format_named(std::string_view(argument).substr(9));
            if (options.format == nullptr) {
                std::string names;
                for (const explain::Format& format : explain::formats())
                    names += (names.empty()                           ? ""
                              : &format == &explain::formats().back() ? " or "
                                                                      : ", ") +
                             std::string(format.name);
                return usage_error(argument, "unknown format: " + names);
            }
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "--svg" || argument == "--cells") {
            if (i + 1 == argc) return usage_error(argument, "needs a file name");
            (argument == "--svg" ? options.svg : options.cells) = argv[++i];
        } else if (argument.rfind("--svg=", 0) == 0) {
            options.svg = argument.substr(6);
        } else if (argument.rfind("--cells=", 0) == 0) {
            options.cells = argument.substr(8);
        } else {
            return usage_error(argument, "unknown option");
        }
    }
    for (const auto& [option, file] :
         {std::pair{"--svg", options.svg}, {"--cells", options.cells}}) {
        if (!file) continue;
        if (file->empty()) return usage_error(option, "needs a file name");
        if (options.paths.size() > 1)
            return usage_error(option, "draws one map, and " +
                                           std::to_string(options.paths.size()) + " were given");
    }
    return std::nullopt;
}

// One PATH: its report on standard output, and its picture when asked for.
int explain_path(const Options& options, const char* path, explain::Writer& writer) {
    const explain::Resolved resolved = explain::resolve(path);
    if (!resolved.target) {
        complain(path, resolved.error);
        return kTrouble;
    }
    const explain::Target& target = *resolved.target;
    // Each picture's folder is held from before the map is read.
    const auto pictures = options.pictures();
    std::vector<explain::PictureFile> files(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string& file = pictures[i].first;
        std::optional<std::string> refusal = files[i].open(file);
        if (!refusal) refusal = files[i].refusal(target);
        if (refusal) {
            complain(file, *refusal);
            return kTrouble;
        }
    }
    if (files.size() == 2 && files[0].same_file_as(files[1]))
        return usage_error("--cells", "names the file of --svg");
    const explain::MapSource source = {target.in_current_folder ? nullptr : target.folder.c_str(),
                                       target.name.c_str(), !target.is_folder};
    explain::Report report = explain::explain_map(target.shown_as, source,
                                                  pictures.empty() ? 0 : explain::kMostHexagons);
    if (!report.found) report.map_file = explain::map_file_of(target);
    // With no PATH, the map read is named: "./main.map" as the lookup found it.
    if (path == nullptr) report.path = "./" + report.map_file;
    if (!report.found && !target.is_folder) {
        complain(target.shown_as, "cannot be opened");
        return kTrouble;
    }
    int status =
        report.passes && !(options.strict && !report.warnings.empty()) ? kAllPass : kSomeFail;
    writer.map(stdout, report);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [file, write] = pictures[i];
        if (std::optional<std::string> error = files[i].write(report, write)) {
            complain(file, *error);
            status = kTrouble;
        } else if (report.rows_left_out != 0) {
            complain(file, explain::say("holds the first {} rows of {}: a picture holds at most {} "
                                        "hexagons",
                                        report.cell_rows, report.cell_rows + report.rows_left_out,
                                        explain::kMostHexagons));
        }
    }
    return status;
}

int run(const Options& options) {
    int status = kAllPass;
    std::vector<const char*> paths;
    for (const std::string& path : options.paths)
        paths.push_back(path.c_str());
    if (paths.empty()) paths.push_back(nullptr);
    const std::unique_ptr<explain::Writer> writer = options.format->make();
    writer->begin(stdout);
    for (const char* path : paths)
        status = std::max(status, explain_path(options, path, *writer));
    writer->end(stdout);
    return status;
}

// Where memory runs out, even an exception may find none: the run ends
// here instead, with what was reported so far, a message and status 2.
void on_no_memory() {
    explain::host::remove_pending();
    std::fflush(stdout);
    explain::host::restore_console();
    std::fputs("telmcksum-explain: not enough memory\n", stderr);
    std::_Exit(kTrouble);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::set_new_handler(on_no_memory);
    explain::host::write_utf8_to_console();
    int status;
    if (const std::optional<int> early = parse(argc, argv, options))
        status = *early;
    else
        status = run(options);
    // The Windows start ends the process without the C library's exit, so
    // nothing may be left in a buffer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain("standard output", "cannot be written");
        status = kTrouble;
    }
    std::fflush(stderr);
    explain::host::restore_console();
    return status;
}
