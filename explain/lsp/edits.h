// The repairs a checked map allows, as edits of its bytes: the mechanical
// ones, which leave the lines as `--fix` leaves them and change nothing
// that the checksum counts, and the maker's explicit choices, which change
// what a hexagon adds. Each only where it applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/diagnosis/hint_kind.h"
#include "explain/lsp/layout.h"

namespace explain::lsp {

struct ByteEdit {
    uint64_t start;
    uint64_t end;
    std::string with;
};

struct Repair {
    std::string title;
    HintKind kind;  // of the hint or warning it answers
    // Mechanical: the preferred fix. Otherwise the maker's choice.
    bool mechanical = true;
    std::vector<ByteEdit> edits;
    // The tool's lines (from 1) it concerns, for the client's cursor.
    uint64_t first_line = 0;
    uint64_t last_line = 0;
};

std::vector<Repair> repairs(const Layout& layout);

// The bytes with the edits made, which must not overlap: for the tests.
std::string applied(const std::string& bytes, const std::vector<ByteEdit>& edits);

}  // namespace explain::lsp
