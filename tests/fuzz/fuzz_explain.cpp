// Runs the companion's whole path on arbitrary bytes: the map explained
// through the test platform, its text, JSON and SVG reports. The verdict
// must be the tool's own on the same bytes; the text report, the GNU lines
// and the picture hold no raw control byte nor invisible format character
// and are valid UTF-8; the picture is well-formed XML 1.0 and the JSON
// well-formed JSON, for any map and any name.
//
// Input: one byte for the read size (1 to 256), one for the read that
// fails (0 for none), one for the length of the path shown in the reports
// (taken modulo 32), the path's bytes, then the map's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "explain/driver/explain_map.h"
#include "explain/explain.h"
#include "explain/model/picture_data.h"
#include "explain/reports/reports.h"
#include "explain/reports/text.h"
#include "tests/unit/document_check.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/test_support.h"

namespace {

void check(bool holds, const char* what, std::string_view context = {}) {
    if (holds) return;
    std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(context.size()), context.data());
    __builtin_trap();
}

// What a terminal or an XML reader must never get raw: C0 controls but the
// line feed, DEL, and the C1 controls as UTF-8.
bool is_clean(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return explain::is_utf8(text);
}

// The invisible format characters that a display obeys unseen, and the
// code points XML forbids: none reaches a report raw. A U+FEFF at the very
// start of a name may stay, as a byte-order mark.
bool shows_nothing_hidden(std::string_view text, bool name_starts_with_mark) {
    for (const std::string_view hidden :
         {"\u061c", "\u200e", "\u200f", "\u2028", "\u2029", "\u202a", "\u202b", "\u202c", "\u202d",
          "\u202e", "\u2066", "\u2067", "\u2068", "\u2069", "\ufffe", "\uffff"})
        if (text.find(hidden) != std::string_view::npos) return false;
    return name_starts_with_mark || text.find("\ufeff") == std::string_view::npos;
}

// What `write` writes of the report to a C stream.
template <class Write>
std::string written(Write write) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    check(out != nullptr, "no memory stream");
    write(out);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

std::string text_report(const explain::Report& report) {
    return written([&](std::FILE* out) { explain::write_text(out, report); });
}

std::string gnu_report(const explain::Report& report) {
    return written([&](std::FILE* out) { explain::write_gnu(out, report); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned read_size = 1u + data[0];
    const int failing_read = data[1];
    const std::size_t path_length = data[2] % 32u;
    if (size < 3 + path_length) return 0;
    const std::string path(reinterpret_cast<const char*>(data) + 3, path_length);
    const std::string map(reinterpret_cast<const char*>(data) + 3 + path_length,
                          size - 3 - path_length);

    // The tool's verdict, as calculate gives it over the same reads.
    textin::MapStream* stream = test_support::open_map(map, read_size, failing_read);
    check(stream != nullptr, "the map stream did not open");
    const std::int32_t checksum = calculate(stream);
    textin::fclose(stream);
    std::string message = fake_platform::written_to(2);

    // The same file and reads again, for the companion to open.
    textin::fclose(test_support::open_map(map, read_size, failing_read));
    const explain::Explained explained =
        explain::explain_map(path, {nullptr, "main.map", false}, explain::kMostHexagons);
    const explain::Report& report = explained.report;
    check(explained.picture.has_value(), "no picture was kept");
    check(report.found, "the map was not found");
    if (!message.empty()) {
        check(message.size() >= 2 && message.substr(message.size() - 2) == "\r\n",
              "a message without CR LF", message);
        message.resize(message.size() - 2);
    }
    check(report.message == message, "another message", report.message);
    check(report.passes == (checksum != map_checksum::kFailure), "another verdict");
    if (report.passes) check(report.checksum == checksum, "another checksum");
    check(report.return_code == (checksum & 255), "another return code");

    const bool marked = path.rfind("\ufeff", 0) == 0;
    const std::string text = text_report(report);
    check(is_clean(text), "a raw control byte in the text report", text);
    check(shows_nothing_hidden(text, marked), "a raw invisible character in the text report", text);
    const std::string gnu = gnu_report(report);
    check(is_clean(gnu) && shows_nothing_hidden(gnu, marked), "a raw character in the GNU lines",
          gnu);
    const std::string json = explain::json_object(report);
    check(document_check::json_fault(json).empty(), "JSON that does not parse",
          document_check::json_fault(json) + "\n" + json);
    check(shows_nothing_hidden(json, false), "a raw invisible character in the JSON", json);
    std::ostringstream picture;
    explain::write_svg(picture, report, *explained.picture);
    check(is_clean(picture.str()), "a raw control byte in the picture", picture.str());
    check(shows_nothing_hidden(picture.str(), marked), "a raw invisible character in the picture",
          picture.str());
    check(document_check::xml_fault(picture.str()).empty(), "a picture that is not XML",
          document_check::xml_fault(picture.str()) + "\n" + picture.str());
    std::ostringstream cells;
    explain::write_cells(cells, report, *explained.picture);
    check(document_check::json_fault(cells.str()).empty(), "a cells list that does not parse",
          document_check::json_fault(cells.str()) + "\n" + cells.str());
    return 0;
}
