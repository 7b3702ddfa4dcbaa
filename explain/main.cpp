// telmcksum-explain: where a map fails and why, or what each block of it
// adds to the checksum; the verdict is always the tool's own.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "explain/explain.h"
#include "explain/paths.h"
#include "explain/reports.h"

namespace {

constexpr char kProgram[] = "telmcksum-explain";
constexpr int kAllPass = 0;
constexpr int kSomeFail = 1;
constexpr int kTrouble = 2;

constexpr char kHelp[] =
    "Usage: telmcksum-explain [OPTION]... [PATH]...\n"
    "Tells where a map fails and why, or what each block of it adds to the\n"
    "checksum, with the verdict, checksum and return code of telmcksum itself.\n"
    "Each PATH is a map file of any name, or a folder whose MAIN.MAP (in any\n"
    "letter case) is found as telmcksum finds it; no PATH means the current\n"
    "folder.\n"
    "\n"
    "  --json        write the facts as one JSON document, an array with an\n"
    "                object for each map\n"
    "  --svg FILE    draw the hex terrain map of the one PATH in FILE (SVG)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when every map passes, 1 when any fails, 2 for a usage\n"
    "error or a PATH that cannot be read.\n";

void complain(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), reason.c_str());
}

int usage_error(const std::string& subject, const std::string& reason) {
    complain(subject, reason);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kTrouble;
}

struct Options {
    bool json = false;
    std::optional<std::string> svg;
    std::vector<std::string> paths;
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
            std::fputs(kHelp, stdout);
            return kAllPass;
        } else if (argument == "--version") {
            std::printf("%s (telmcksum) %s\n", kProgram, TELMCKSUM_VERSION);
            return kAllPass;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--svg") {
            if (i + 1 == argc) return usage_error(argument, "needs a file name");
            options.svg = argv[++i];
        } else if (argument.rfind("--svg=", 0) == 0) {
            options.svg = argument.substr(6);
        } else {
            return usage_error(argument, "unknown option");
        }
    }
    if (options.svg && options.svg->empty()) return usage_error("--svg", "needs a file name");
    if (options.svg && options.paths.size() > 1)
        return usage_error(
            "--svg", "draws one map, and " + std::to_string(options.paths.size()) + " were given");
    return std::nullopt;
}

// Whether `file` is one that the map may be read from.
bool is_a_map_file(const std::string& file, const explain::Target& target) {
    std::error_code error;
    for (const std::filesystem::path& map : target.map_files)
        if (std::filesystem::equivalent(file, map, error)) return true;
    return false;
}

bool write_picture(const std::string& file, const explain::Report& report) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    explain::write_svg(out, report);
    out.close();
    return !out.fail();
}

int run(const Options& options) {
    int status = kAllPass;
    std::vector<const char*> paths;
    for (const std::string& path : options.paths)
        paths.push_back(path.c_str());
    if (paths.empty()) paths.push_back(nullptr);
    bool first = true;
    if (options.json) std::fputs("[", stdout);
    for (const char* path : paths) {
        const explain::Resolved resolved = explain::resolve(path);
        if (!resolved.target) {
            complain(path, resolved.error);
            status = kTrouble;
            continue;
        }
        const explain::Target& target = *resolved.target;
        if (options.svg && is_a_map_file(*options.svg, target)) {
            complain(*options.svg, "is the map itself, and a map is never written to");
            status = kTrouble;
            continue;
        }
        const explain::MapSource source = {
            target.in_current_folder ? nullptr : target.folder.c_str(), target.name.c_str()};
        const explain::Report report =
            explain::explain_map(target.shown_as, source, options.svg.has_value());
        if (!report.found && !target.is_folder) {
            complain(target.shown_as, "cannot be opened");
            status = kTrouble;
            continue;
        }
        if (!report.passes) status = std::max(status, kSomeFail);
        if (options.json) {
            std::fputs(first ? "\n  " : ",\n  ", stdout);
            std::fputs(explain::json_object(report).c_str(), stdout);
        } else {
            if (!first) std::fputs("\n", stdout);
            explain::write_text(stdout, report);
        }
        first = false;
        if (options.svg && !write_picture(*options.svg, report)) {
            complain(*options.svg, errno != 0 ? std::strerror(errno) : "cannot be written");
            status = kTrouble;
        }
    }
    if (options.json) std::fputs(first ? "]\n" : "\n]\n", stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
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
    return status;
}
