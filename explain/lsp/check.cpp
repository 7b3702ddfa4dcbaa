/*
 * Hands the buffer to explain_bytes and keeps only its result's report.
 */
#include "explain/lsp/check.h"

#include "explain/driver/explain_map.h"

namespace explain::lsp {

Report check(std::string_view bytes, const std::string& shown_as) {
    return explain_bytes(shown_as, bytes, 0).report;
}

}  // namespace explain::lsp
