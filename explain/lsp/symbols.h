// The outline (documentSymbol) of a checked map: its header, dimensions,
// blocks and layers with their lines and what each adds; and the lens at
// its top with the checksum and return code, or the failure.
#pragma once

#include <string>
#include <vector>

#include "explain/lsp/layout.h"

namespace explain::lsp {

// Each a JSON DocumentSymbol.
std::vector<std::string> document_symbols(const Layout& layout, Encoding encoding);
// The one JSON CodeLens.
std::string verdict_lens(const Layout& layout, Encoding encoding);

constexpr char kVerdictCommand[] = "telmcksum-explain.verdict";

}  // namespace explain::lsp
