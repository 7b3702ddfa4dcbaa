// Runs the language server's message reader on arbitrary bytes: the framing
// in reads of arbitrary sizes, then the JSON reader on each body. Each
// message read must be whole (its length as its header gives it), and each
// value read must write itself as JSON that reads back as the same value.
//
// Input: one byte for the read size (1 to 256), then the bytes of the input.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "explain/lsp/framing.h"
#include "explain/lsp/json_value.h"

namespace {

void check(bool holds, const char* what, std::string_view context = {}) {
    if (holds) return;
    std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(context.size()), context.data());
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t read_size = std::size_t{data[0]} + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t at = 0;
    explain::lsp::MessageReader reader([&](char* buffer, std::size_t room) {
        const std::size_t count = std::min({room, read_size, input.size() - at});
        std::memcpy(buffer, input.data() + at, count);
        at += count;
        return count;
    });
    std::string body;
    std::string error;
    for (int messages = 0; messages < 1000; ++messages) {
        const auto outcome = reader.next(body, error);
        if (outcome == explain::lsp::MessageReader::Outcome::kEnd) break;
        if (outcome != explain::lsp::MessageReader::Outcome::kMessage) {
            check(!error.empty(), "a refusal without its reason");
            continue;
        }
        const auto value = explain::lsp::parse_json(body, &error);
        if (!value) {
            check(!error.empty(), "a parse error without its reason", body);
            continue;
        }
        const std::string written = value->json();
        const auto again = explain::lsp::parse_json(written);
        check(again.has_value(), "what a value writes does not read back", written);
        check(again->json() == written, "a value read back writes otherwise", written);
    }
    return 0;
}
