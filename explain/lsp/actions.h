// Code actions: the repairs that apply on the lines a client asks about, as
// quick fixes with their edits in the agreed position encoding.
#pragma once

#include <string>
#include <vector>

#include "explain/lsp/edits.h"
#include "explain/lsp/json_value.h"
#include "explain/lsp/layout.h"

namespace explain::lsp {

// Each a JSON CodeAction, for a textDocument/codeAction's params.
std::vector<std::string> code_actions(const Layout& layout, const std::string& uri,
                                      const Value& params, Encoding encoding,
                                      CrCrLfRead cr_cr_lf = CrCrLfRead::kNotSo);

}  // namespace explain::lsp
