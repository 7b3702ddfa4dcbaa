// Where the host has no language server (WASI): the server needs threads
// and a read of standard input that takes what has come, which only the
// POSIX and Windows hosts give it.
#include <cstdio>

#include "explain/lsp/server.h"

namespace explain::lsp {

int serve(std::FILE*, std::FILE*) {
    std::fputs("telmcksum-explain: --lsp: this build has no language server\n", stderr);
    return 2;
}

}  // namespace explain::lsp
