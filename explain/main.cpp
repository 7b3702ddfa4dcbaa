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

#include "explain/driver/explain_map.h"
#include "explain/explain.h"
#include "explain/fix/repair.h"
#include "explain/host/host.h"
#include "explain/lsp/server.h"
#include "explain/output/file_outputs.h"
#include "explain/output/output_file.h"
#include "explain/reports/formats.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "explain/run/paths.h"

namespace {

constexpr char kProgram[] = "telmcksum-explain";
// The order of these values matters: run() keeps the greatest status of all its paths, so trouble
// outranks a failing map, and that outranks a pass. The status 3 of --fix is not among them, as it
// comes back from explain::fix::repair and does not pass through that maximum.
constexpr int kAllPass = 0;
constexpr int kSomeFail = 1;
constexpr int kTrouble = 2;

// The help is in pieces because the formats' part is made at run time from their table. parse()
// prints this piece, the formats, kOptions, the --format=NAME:FILE entry and then kMoreOptions.
constexpr char kUsage[] =
    "Usage: telmcksum-explain [OPTION]... [PATH]...\n"
    "Tells where a map fails and why, or what each block of it adds to the\n"
    "checksum, with the verdict, checksum and return code of telmcksum itself.\n"
    "Each PATH is a map file of any name, or a folder whose MAIN.MAP (in any\n"
    "letter case) is found as telmcksum finds it; no PATH means the current\n"
    "folder.\n"
    "\n";

constexpr char kOptions[] = "  --json         the same as --format=json\n";

// Then the formats for a file, from the table.
constexpr char kMoreOptions[] =

    "  --strict       any warning makes the exit status 1\n"
    "  --svg FILE     draw the hex terrain map of the one PATH in FILE (SVG);\n"
    "                 the same as --format=svg:FILE\n"
    "  --cells FILE   write what each hexagon of that picture holds in FILE\n"
    "                 (JSON: its terrain, elevation and layer characters);\n"
    "                 the same as --format=cells:FILE\n"
    "  --lsp          serve the Language Server Protocol on standard input and\n"
    "                 output, for an editor (no PATH)\n"
    "  --fix OUT      write a copy of the one PATH's map to OUT with its mechanical\n"
    "                 mistakes mended (UTF-16, line ends, white space after a row,\n"
    "                 a blank line before a block, text after the numbers); tell\n"
    "                 each change, then the verdict on the copy; FILE outputs\n"
    "                 (--format=NAME:FILE, --svg, --cells) are of the map itself\n"
    "  --fix-diff     with --fix, tell the changes as a unified diff\n"
    "  --guess        with --fix, make a repair that is a guess too (status 3)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "FILE and OUT may be - for standard output (the report then goes to standard\n"
    "error), a descriptor such as /dev/stdout, a FIFO or a device.\n"
    "\n"
    "Exit status: 0 when every map passes, 1 when any fails (or, with --strict,\n"
    "has a warning), 2 for a usage error or a PATH that cannot be read; with\n"
    "--fix, 3 when the copy passes after a guess.\n";

// A name that is given or found is shown so that it cannot drive the
// terminal.
void complain(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, explain::shown_name(subject).c_str(),
                 reason.c_str());
}

// Returns the exit status, so that a caller can report and leave in one statement.
int usage_error(const std::string& subject, const std::string& reason) {
    complain(subject, reason);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kTrouble;
}

struct Options {
    // Formats are told apart by address throughout, so this must point into the table of
    // formats(). Its first entry is the default, and parse() compares with that entry to see
    // whether another format was chosen.
    const explain::Format* format = &explain::formats().front();
    bool strict = false;
    // Holds at most one entry for a format, as long as entries are added through write_to.
    std::vector<explain::FileOutput> files;
    std::vector<std::string> paths;
    bool lsp = false;
    // Unset means no --fix at all; an empty string means --fix= without a name, which parse()
    // refuses.
    std::optional<std::string> fix;  // --fix OUT
    bool fix_diff = false;
    bool guess = false;

    // The file of this format: the one given last.
    void write_to(std::string option, const explain::Format* format, std::string file) {
        // The whole entry is replaced, the option's spelling too, so that a later complaint names
        // the option that counts. After --svg a.svg --format=svg:b.svg only b.svg is written, and
        // messages speak of --format=svg.
        for (explain::FileOutput& output : files)
            if (output.format == format) {
                output = {std::move(option), format, std::move(file)};
                return;
            }
        files.push_back({std::move(option), format, std::move(file)});
    }
    // Looking at the files is enough, since parse() refuses a picture format that has no file.
    bool needs_picture() const {
        return std::any_of(files.begin(), files.end(), [](const explain::FileOutput& output) {
            return output.format->picture;
        });
    }
};

// A usage error's exit status, or nothing when the run goes on.
std::optional<int> parse(int argc, char** argv, Options& options) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" and an empty argument are shorter than two characters and so count as paths,
        // as does everything after "--".
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(explain::formats_help().c_str(), stdout);
            std::fputs(kOptions, stdout);
            std::fputs(("  --format=NAME:FILE\n"
                        "                 write the one PATH's report in the format NAME to FILE\n"
                        "                 too, as many as wanted; NAME is " +
                        explain::format_names(true) + "\n")
                           .c_str(),
                       stdout);
            std::fputs(kMoreOptions, stdout);
            // Help ends the parsing at once: later arguments are not looked at, and the checks on
            // combinations below are not made. A bad option before it is still an error.
            return kAllPass;
        } else if (argument == "--version") {
            std::printf("%s (telmcksum) %s\n", kProgram, TELMCKSUM_VERSION);
            return kAllPass;
        } else if (argument == "--json") {
            options.format = explain::format_named("json");
        } else if (argument.rfind("--format=", 0) == 0) {
            // NAME, or NAME:FILE; a format's name holds no colon.
            const std::size_t colon = argument.find(':');
            const bool to_file = colon != std::string::npos;
            // "--format=" has 9 characters, and the first colon ends the name. In
            // --format=svg:a:b.svg the colon is at 12, so the name is the 3 characters from 9,
            // "svg", and the file is "a:b.svg" with its own colon kept.
            const std::string name = argument.substr(9, to_file ? colon - 9 : std::string::npos);
            const explain::Format* format = explain::format_named(name);
            // A picture goes to a file of its own.
            if (format != nullptr && format->picture && !to_file)
                return usage_error(argument, "is written to a file: " + argument + ":FILE");
            // The names listed fit what was typed: those that can go to a file when a colon was
            // given, the others' list when not.
            if (format == nullptr)
                return usage_error(argument, "unknown format: " + explain::format_names(to_file));
            if (to_file)
                options.write_to("--format=" + name, format, argument.substr(colon + 1));
            else
                options.format = format;
        } else if (argument == "--lsp") {
            options.lsp = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "--svg" || argument == "--cells") {
            if (i + 1 == argc) return usage_error(argument, "needs a file name");
            // Without its two dashes the option is the format's name in the table. The next
            // argument is taken as the file whatever it looks like, even when it starts with a
            // dash.
            options.write_to(argument, explain::format_named(argument.substr(2)), argv[++i]);
        } else if (argument == "--fix") {
            if (i + 1 == argc) return usage_error(argument, "needs a file name");
            options.fix = argv[++i];
        } else if (argument.rfind("--fix=", 0) == 0) {
            options.fix = argument.substr(6);
        } else if (argument == "--fix-diff") {
            options.fix_diff = true;
        } else if (argument == "--guess") {
            options.guess = true;
        } else if (argument.rfind("--svg=", 0) == 0) {
            options.write_to("--svg", explain::format_named("svg"), argument.substr(6));
        } else if (argument.rfind("--cells=", 0) == 0) {
            options.write_to("--cells", explain::format_named("cells"), argument.substr(8));
        } else {
            return usage_error(argument, "unknown option");
        }
    }
    // Checks on combinations wait until all arguments are read, so that the order of the options
    // on the command line does not matter.
    if (options.lsp && (!options.paths.empty() || !options.files.empty()))
        return usage_error("--lsp", "takes no PATH and no other output");
    // Checked in the order that the usage names them.
    std::stable_sort(options.files.begin(), options.files.end(),
                     [](const explain::FileOutput& one, const explain::FileOutput& two) {
                         // The pointers lead into one array, so the distance from its start is the
                         // format's place in the table.
                         return one.format - explain::formats().data() <
                                two.format - explain::formats().data();
                     });
    for (const explain::FileOutput& output : options.files) {
        if (output.file.empty()) return usage_error(output.option, "needs a file name");
        // No path at all is allowed, as it stands for the one map of the current folder.
        if (options.paths.size() > 1)
            return usage_error(
                output.option,
                "draws one map, and " + std::to_string(options.paths.size()) + " were given");
    }
    if (options.fix_diff && !options.fix) return usage_error("--fix-diff", "goes with --fix OUT");
    if (options.guess && !options.fix) return usage_error("--guess", "goes with --fix OUT");
    if (options.fix) {
        if (options.fix->empty()) return usage_error("--fix", "needs a file name");
        if (options.paths.size() > 1)
            return usage_error("--fix", "repairs one map, and " +
                                            std::to_string(options.paths.size()) + " were given");
        // The default format stands here for the repair's own report. Asking for it by name gives
        // the same pointer and is accepted too.
        if (options.format != &explain::formats().front() &&
            options.format != explain::format_named("json"))
            return usage_error("--fix", "writes a report of its own, or JSON, in no other format");
        // Its changes and verdict keep standard output.
        for (const explain::FileOutput& output : options.files)
            if (explain::host::descriptor_named(output.file) == 1)
                return usage_error(output.option, "goes with --fix to a file, not standard output");
        if (options.fix_diff && options.format != &explain::formats().front())
            return usage_error("--fix-diff", "tells the changes as text, not in JSON");
    }
    return std::nullopt;
}

// The files of the one PATH's other formats, their failures told as the
// command line tells them.
explain::FileOutputs file_outputs(const Options& options) {
    // The usage flag only chooses whether the pointer to --help follows the message. The status
    // that usage_error returns is dropped here, because the callers learn of a failure from what
    // open() and write() return.
    return explain::FileOutputs(
        options.files, [](const std::string& subject, const std::string& reason, bool usage) {
            if (usage)
                usage_error(subject, reason);
            else
                complain(subject, reason);
        });
}

// One PATH: its report on standard output, and its picture when asked for.
int explain_path(const Options& options, const char* path, explain::Writer& writer,
                 std::FILE* report_out) {
    // A null path means that none was given, and the current folder is looked in.
    const explain::Resolved resolved = explain::resolve(path);
    if (!resolved.target) {
        complain(path, resolved.error);
        return kTrouble;
    }
    const explain::Target& target = *resolved.target;
    // Noted before the map is read, so that on_no_memory can name the map being worked on.
    explain::note_map_in_hand(explain::shown_name(target.shown_as));
    explain::FileOutputs files = file_outputs(options);
    // The outputs are opened before the map is read. If one cannot be, this path ends with status
    // 2 and without a report.
    if (!files.open(target)) return kTrouble;
    // The source holds bare pointers into the target's strings, so `resolved` must live until the
    // map has been explained. A null folder stands for the current one.
    const explain::MapSource source = {target.in_current_folder ? nullptr : target.folder.c_str(),
                                       target.name.c_str(), !target.is_folder};
    // A limit of 0 hexagons is passed when no output needs a picture, which spares the memory for
    // one.
    explain::Explained map = explain::explain_map(
        target.shown_as, source, options.needs_picture() ? explain::kMostHexagons : 0);
    explain::Report& report = map.report;
    if (!report.found) report.map_file = explain::map_file_of(target);
    // With no PATH, the map read is named: "./main.map" as the lookup found it.
    if (path == nullptr) report.path = "./" + report.map_file;
    // A named file that cannot be opened is trouble and gets only a message. A folder in which no
    // map was found goes on, and its report tells what was missing.
    if (!report.found && !target.is_folder) {
        complain(target.shown_as, "cannot be opened");
        return kTrouble;
    }
    // A map that passes with one warning gives 0, or 1 under --strict.
    const int status =
        report.passes && !(options.strict && !report.warnings.empty()) ? kAllPass : kSomeFail;
    // The report is written before the files, so it still appears when one of them fails. Such a
    // failure then makes the status 2, whatever the verdict.
    writer.map(report_out, map);
    return files.write(map) ? status : kTrouble;
}

// --fix OUT, with the other formats of the map written from its reading.
int repair(const Options& options) {
    // The callbacks below hold `files` and `written` by reference, so both must outlive the call
    // to explain::fix::repair. `written` starts true because the second callback may not run, for
    // instance when there are no files and `also` is not passed.
    explain::FileOutputs files = file_outputs(options);
    bool written = true;
    const explain::fix::AlsoWritten also = {
        options.needs_picture() ? explain::kMostHexagons : 0,
        [&](const explain::Target& target, const explain::OutputFile& copy) {
            return files.open(target, &copy);
        },
        [&](explain::Explained& map) {
            written = files.write(map);
            // The mend needs no picture.
            map.picture.reset();
        }};
    const int status = explain::fix::repair(
        {*options.fix, options.paths.empty() ? nullptr : options.paths[0].c_str(), options.fix_diff,
         options.strict, options.format == explain::format_named("json"), options.guess,
         options.files.empty() ? nullptr : &also},
        complain);
    // A file that could not be written overrides the repair's own status, even a 3.
    return written ? status : kTrouble;
}

int run(const Options& options) {
    if (options.fix) return repair(options);
    int status = kAllPass;
    std::vector<const char*> paths;
    for (const std::string& path : options.paths)
        paths.push_back(path.c_str());
    // One null entry stands for the current folder, so that the loop below runs once with no PATH.
    if (paths.empty()) paths.push_back(nullptr);
    // A file written to standard output has it to itself: the report goes
    // to standard error.
    std::FILE* report_out = stdout;
    for (const explain::FileOutput& output : options.files)
        if (explain::host::descriptor_named(output.file) == 1) report_out = stderr;
    // One writer serves the whole run, with begin() before the first map and end() after the last,
    // so that a format can frame all the reports as one document.
    const std::unique_ptr<explain::Writer> writer = options.format->make();
    writer->begin(report_out);
    // A path in trouble does not stop the others: statuses 0, 2 and 1 all get their turn and give
    // 2.
    for (const char* path : paths)
        status = std::max(status, explain_path(options, path, *writer, report_out));
    writer->end(report_out);
    return status;
}

// Where memory runs out, even an exception may find none: the run ends
// here instead, with what was reported so far, a message and status 2.
void on_no_memory() {
    // From here on only fixed text and ready pointers are written with fputs: building a
    // std::string could ask for memory again and lead back into this handler.
    explain::host::remove_pending();
    std::fflush(stdout);
    explain::host::restore_console();
    const char* map = explain::map_in_hand();
    std::fputs("telmcksum-explain: ", stderr);
    if (map[0] != '\0') {
        std::fputs(map, stderr);
        std::fputs(": ", stderr);
    }
    std::fputs("not enough memory", stderr);
    if (const char* needed = explain::fix::memory_needed(); needed[0] != '\0') {
        std::fputs(": ", stderr);
        std::fputs(needed, stderr);
    }
    std::fputs("\n", stderr);
    // A new-handler that returns makes operator new try again, so this one must not return. _Exit
    // runs no destructors or exit handlers, and it need not flush the streams, which is why stdout
    // was flushed above.
    std::_Exit(kTrouble);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Set before the arguments are parsed, so that running out of memory there ends the same way.
    std::set_new_handler(on_no_memory);
    explain::host::write_utf8_to_console();
    int status;
    if (const std::optional<int> early = parse(argc, argv, options))
        status = *early;
    else if (options.lsp) {
        // The protocol's headers give message lengths in bytes, so no line end may be translated
        // on the way in or out, as Windows does in text mode.
        explain::host::set_binary_mode(stdin);
        explain::host::set_binary_mode(stdout);
        status = explain::lsp::serve(stdin, stdout);
    } else {
        status = run(options);
    }
    // The Windows start ends the process without the C library's exit, so
    // nothing may be left in a buffer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Lost output counts as trouble even after a pass or --help, for example when standard
        // output goes to a full disk.
        complain("standard output", "cannot be written");
        status = kTrouble;
    }
    std::fflush(stderr);
    // The console is restored only after both streams are flushed, so that the last text still
    // reaches it in the state set up at the start.
    explain::host::restore_console();
    return status;
}
