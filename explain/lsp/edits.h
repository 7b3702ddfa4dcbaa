// The repairs a checked map allows, as edits of its bytes: the mechanical
// ones, --fix's own mending of the same bytes, which changes nothing that
// the checksum counts, and the maker's explicit choices, which change
// what a hexagon adds. Each only where it applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/lsp/layout.h"
#include "explain/model/hint_kind.h"

namespace explain::lsp {

struct ByteEdit {
    uint64_t start;
    uint64_t end;
    std::string with;
};

struct Repair {
    std::string title;
    // Mechanical: a mend of --fix's. Otherwise the maker's choice.
    bool mechanical = true;
    std::vector<ByteEdit> edits;
    // The tool's lines (from 1) it concerns, for the client's cursor.
    uint64_t first_line = 0;
    uint64_t last_line = 0;
    // A mend that is certain: the preferred fix. A guess is offered too,
    // not preferred, its title saying so.
    bool certain = true;
    bool preferred() const { return mechanical && certain; }
};

// Where the buffer holds a line end that clients count differently, the
// one repair offered: every line end mended, as one edit of the whole map,
// whose meaning no count of lines changes.
constexpr char kLineEndRepairTitle[] = "End every line in LF or CR LF (one edit of the whole map)";

// How the editor reads a file on disk that ends its lines in CR CR LF.
enum class CrCrLfRead {
    kNotSo,
    // The first CR as a character of the line (Emacs).
    kCrShown,
    // As two line ends, a CR alone and a CR LF (VS Code, which holds only
    // LF or CR LF): a blank line after each line.
    kTwoLineEnds,
};

// Where the file on disk ends its lines in CR CR LF and the editor shows
// the first CR as a character: that CR removed from every line, in one
// edit of the whole text.
constexpr char kShownCrRepairTitle[] = "Remove the CR shown at the end of every line";
// Where it reads each as two line ends: the second of each pair removed,
// in one edit of the whole text.
constexpr char kSecondLineEndRepairTitle[] =
    "Remove the blank line shown after every line (one edit of the whole map)";

// `cr_cr_lf`: see OnDisk.
std::vector<Repair> repairs(const Layout& layout, CrCrLfRead cr_cr_lf = CrCrLfRead::kNotSo);

}  // namespace explain::lsp
