// Runs the companion's whole path on arbitrary bytes: the map explained
// through the test platform, its text, JSON and SVG reports. The verdict
// must be the tool's own on the same bytes; the text report and the
// picture hold no raw control byte and are valid UTF-8; the JSON parses.
//
// Input: one byte for the read size (1 to 256), one for the read that
// fails (0 for none), one for the length of the path shown in the reports
// (taken modulo 32), the path's bytes, then the map's bytes.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "checksum/TelmCkSum.h"
#include "explain/explain.h"
#include "explain/picture_file.h"
#include "explain/reports.h"
#include "explain/text.h"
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

// A strict JSON reader that only says whether the text is one value.
class JsonChecker {
  public:
    explicit JsonChecker(std::string_view text) : text_(text) {}

    bool whole() {
        space();
        if (!value(0)) return false;
        space();
        return at_ == text_.size();
    }

  private:
    bool value(int depth) {
        if (depth > 64 || at_ == text_.size()) return false;
        switch (text_[at_]) {
            case '{':
                return members(depth, '}', true);
            case '[':
                return members(depth, ']', false);
            case '"':
                return string();
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                return number();
        }
    }

    bool members(int depth, char close, bool keyed) {
        ++at_;
        space();
        if (take(close)) return true;
        do {
            space();
            if (keyed) {
                if (!string()) return false;
                space();
                if (!take(':')) return false;
                space();
            }
            if (!value(depth + 1)) return false;
            space();
        } while (take(','));
        return take(close);
    }

    bool string() {
        if (!take('"')) return false;
        const std::size_t begin = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            if (byte < 0x20) return false;
            if (byte == '\\') {
                if (++at_ == text_.size()) return false;
                const char escape = text_[at_];
                if (escape == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (++at_ == text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                    return false;
                }
            }
            ++at_;
        }
        if (!explain::is_utf8(text_.substr(begin, at_ - begin))) return false;
        return take('"');
    }

    bool number() {
        const std::size_t begin = at_;
        take('-');
        const std::size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
        return at_ > begin;
    }

    bool word(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }

    bool take(char c) {
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    void space() {
        while (at_ < text_.size() &&
               std::string_view(" \n\r\t").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::string text_report(const explain::Report& report) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    check(out != nullptr, "no memory stream");
    explain::write_text(out, report);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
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
    const explain::Report report =
        explain::explain_map(path, {nullptr, "main.map", false}, explain::kMostHexagons);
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

    const std::string text = text_report(report);
    check(is_clean(text), "a raw control byte in the text report", text);
    const std::string json = explain::json_object(report);
    check(JsonChecker(json).whole(), "JSON that does not parse", json);
    std::ostringstream picture;
    explain::write_svg(picture, report);
    check(is_clean(picture.str()), "a raw control byte in the picture", picture.str());
    std::ostringstream cells;
    explain::write_cells(cells, report);
    check(JsonChecker(cells.str()).whole(), "a cells list that does not parse", cells.str());
    return 0;
}
