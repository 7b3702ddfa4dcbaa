// The requests about a document: hover, its symbols, the verdict lens and
// the quick fixes, each answered from the document's last check.
#include <algorithm>
#include <string>

#include "explain/lsp/actions.h"
#include "explain/lsp/hover.h"
#include "explain/lsp/server_state.h"
#include "explain/lsp/symbols.h"
#include "explain/reports/text.h"

namespace explain::lsp {

// Sends one reply under `id` on each path, a result or an error. The checks narrow in order: the
// method's name, then whether the document is open, then whether it is a map; a layout is asked
// for only after all three.
void Server::request(const std::string& id, const std::string& name, const Value& params) {
    if (name == "workspace/executeCommand") {
        send_result(id, "null");
        return;
    }
    const bool about_document =
        name == "textDocument/hover" || name == "textDocument/documentSymbol" ||
        name == "textDocument/codeLens" || name == "textDocument/codeAction";
    if (!about_document) {
        send_error(id, kMethodNotFound, "no such method: " + name);
        return;
    }
    const auto found = documents_.find(params["textDocument"]["uri"].text());
    if (found == documents_.end()) {
        send_error(id, kInvalidParams, say("the document is not open"));
        return;
    }
    Document& document = found->second;
    // Changes are kept unmade until the text is needed. They are made here, before the text is
    // read, as the client's positions count in the text after them.
    document.settle(encoding_);
    if (!is_map(document)) {
        // A file that is no map gets an empty answer, not an error: null for hover, whose result
        // is one object, and an empty list for the others.
        send_result(id, name == "textDocument/hover" ? "null" : "[]");
        return;
    }
    const Layout& layout = layout_of(document);
    if (name == "textDocument/hover") {
        const std::optional<Position> position = position_of(params["position"]);
        if (!position) {
            send_error(id, kInvalidParams, "no position");
            return;
        }
        const uint64_t offset = document.text.offset(*position, encoding_);
        const std::optional<std::string> text = hover_text(layout, offset);
        if (!text) {
            send_result(id, "null");
            return;
        }
        // The range covers the whole character under the position. utf8_length gives 0 for a byte
        // that starts no valid sequence, so the length is raised to 1.
        const std::size_t length =
            std::max<std::size_t>(1, utf8_length(document.text.bytes(), offset));
        send_result(id, "{\"contents\":{\"kind\":\"plaintext\",\"value\":" + json_text(*text) +
                            "},\"range\":" +
                            json_range(layout.range(offset, offset + length, encoding_)) + "}");
    } else if (name == "textDocument/documentSymbol") {
        send_result(id, json_list(document_symbols(layout, encoding_)));
    } else if (name == "textDocument/codeLens") {
        send_result(id, "[" + verdict_lens(layout, encoding_) + "]");
    } else {
        // Only codeAction is left here. The reading of CR CR LF is weighed against the current
        // bytes, not those of the time the disk was read, so two line ends are no longer reported
        // once the user has removed the blank lines.
        send_result(
            id, json_list(code_actions(layout, document.uri, params, encoding_,
                                       disk_[document.uri].cr_cr_lf_in(document.text.bytes()))));
    }
}

}  // namespace explain::lsp
