// telmcksum-explain --lsp: a language server on standard input and output.
#pragma once

#include <cstdio>

namespace explain::lsp {

// Serves until `exit` or the end of the input: the exit status, 0 after a
// shutdown and 1 otherwise, as the protocol asks.
int serve(std::FILE* in, std::FILE* out);

}  // namespace explain::lsp
