#include "explain/lsp/actions.h"

#include <algorithm>

#include "explain/lsp/edits.h"
#include "explain/lsp/protocol.h"

namespace explain::lsp {

std::vector<std::string> code_actions(const Layout& layout, const std::string& uri,
                                      const Value& params, Encoding encoding, CrCrLfRead cr_cr_lf) {
    std::vector<std::string> actions;
    // Every action here is a quick fix: none where the client asks for
    // other kinds only.
    const Value& only = params["context"]["only"];
    if (only.is_array() &&
        std::none_of(only.items().begin(), only.items().end(), [](const Value& kind) {
            return kind.text() == "quickfix" || kind.text().empty();
        }))
        return actions;
    const std::optional<Range> asked = range_of(params["range"]);
    for (const Repair& repair : repairs(layout, cr_cr_lf)) {
        const Range lines = layout.lines_range(repair.first_line, repair.last_line, encoding);
        // Offered on its lines, or for the whole map where the repair is
        // the maker's choice of every such character.
        if (asked && repair.mechanical &&
            (asked->end.line < lines.start.line || asked->start.line > lines.end.line))
            continue;
        std::vector<std::string> edits;
        for (const ByteEdit& edit : repair.edits) {
            Range range = layout.range(edit.start, edit.end, encoding);
            // An edit to the end of the text ends past its last line, which
            // every client takes for the end, however it counts the lines.
            if (edit.end == layout.text().bytes().size())
                range.end = {layout.text().line_count(), 0};
            edits.push_back("{\"range\":" + json_range(range) +
                            ",\"newText\":" + json_text(edit.with) + "}");
        }
        actions.push_back(
            "{\"title\":" + json_text(repair.title) +
            ",\"kind\":\"quickfix\",\"isPreferred\":" + (repair.preferred() ? "true" : "false") +
            ",\"edit\":{\"changes\":{" + json_text(uri) + ":" + json_list(edits) + "}}}");
    }
    return actions;
}

}  // namespace explain::lsp
