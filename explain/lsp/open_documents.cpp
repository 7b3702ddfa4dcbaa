// The open documents and when each is checked: a map's changes wait for
// a pause in the typing, a save looks at the file on disk, and each check
// is published with what the file on disk holds that the buffer hides.
#include <cstring>
#include <string>
#include <vector>

#include "explain/diagnosis/not_found.h"
#include "explain/host/host.h"
#include "explain/lsp/check.h"
#include "explain/lsp/diagnostics.h"
#include "explain/lsp/server_state.h"
#include "explain/reports/text.h"

namespace explain::lsp {

bool Server::is_map(const Document& document) {
    return document.language == "telmmap" || names_map(document.uri);
}

void Server::notification(const std::string& name, const Value& params) {
    const Value& identifier = params["textDocument"];
    const std::string& uri = identifier["uri"].text();
    if (name == "textDocument/didOpen") {
        Document& document = documents_[uri];
        const uint64_t changes = document.changes;
        document = Document();
        document.changes = changes;
        document.uri = uri;
        document.language = identifier["languageId"].text();
        document.version = identifier["version"].integer().value_or(0);
        document.text = Text(identifier["text"].text());
        ++document.changes;
        checked_.erase(uri);
        if (is_map(document)) {
            look_on_disk(document);
            publish(document);
        }
    } else if (name == "textDocument/didChange") {
        const auto found = documents_.find(uri);
        if (found == documents_.end()) return;
        Document& document = found->second;
        for (const Value& change : params["contentChanges"].items()) {
            std::optional<Range> range;
            if (change.has("range")) {
                range = range_of(change["range"]);
                if (!range) continue;
            }
            document.add(range, change["text"].text());
        }
        document.version = identifier["version"].integer().value_or(document.version);
        ++document.changes;
        checked_.erase(uri);
        // A map's changes wait for its check; no other document's
        // text is looked at, and its changes are kept no longer.
        if (is_map(document))
            due_[uri] = Clock::now() + kDebounce;
        else
            document.settle(encoding_);
    } else if (name == "textDocument/didSave") {
        const auto found = documents_.find(uri);
        if (found == documents_.end() || !is_map(found->second)) return;
        due_.erase(uri);
        found->second.settle(encoding_);
        look_on_disk(found->second, true);
        publish(found->second);
    } else if (name == "textDocument/didClose") {
        documents_.erase(uri);
        checked_.erase(uri);
        due_.erase(uri);
        disk_.erase(uri);
        added_on_save_.erase(uri);
        notify("textDocument/publishDiagnostics",
               "{\"uri\":" + json_text(uri) + ",\"diagnostics\":[]}");
    }
    // Every other notification ($/cancelRequest, initialized, ...)
    // needs nothing: each request is answered before the next is read.
}

std::optional<Clock::time_point> Server::next_check() const {
    std::optional<Clock::time_point> next;
    for (const auto& [uri, when] : due_)
        if (!next || when < *next) next = when;
    return next;
}

void Server::run_due_checks() {
    const Clock::time_point now = Clock::now();
    for (auto due = due_.begin(); due != due_.end();) {
        if (due->second > now) {
            ++due;
            continue;
        }
        const std::string uri = due->first;
        due = due_.erase(due);
        const auto found = documents_.find(uri);
        if (found != documents_.end()) publish(found->second);
    }
}

const Layout& Server::layout_of(Document& document) {
    document.settle(encoding_);
    Checked& checked = checked_[document.uri];
    if (!checked.layout || checked.changes != document.changes) {
        checked.layout = std::make_unique<Layout>(document.text, check_saved(document));
        checked.changes = document.changes;
    }
    return *checked.layout;
}

Report Server::check_saved(Document& document) {
    return document.text.with_end(added_on_save_[document.uri], [&](std::string_view saved) {
        return check(saved, document.uri);
    });
}

void Server::look_on_disk(Document& document, bool saved) {
    OnDisk& told = disk_[document.uri];
    told = {};
    std::string& added = added_on_save_[document.uri];
    if (!saved) added.clear();
    const std::optional<std::string> path = path_of_uri(document.uri);
    if (!path) return;
    // What the editor hides makes the file at most twice the buffer
    // (UTF-16) and a few bytes; nothing larger is read.
    const std::size_t size = document.text.bytes().size();
    const std::optional<std::string> disk = host::read_regular_file(*path, 2 * size + 64);
    if (!disk) return;
    if (saved) {
        const std::string& bytes = document.text.bytes();
        const std::string was = added;
        added.clear();
        for (const char* end : {"\n", "\r\n"})
            if (disk->size() == bytes.size() + std::strlen(end) &&
                disk->compare(0, bytes.size(), bytes) == 0 &&
                disk->compare(bytes.size(), std::string::npos, end) == 0)
                added = end;
        if (added != was) checked_.erase(document.uri);
        // The file is the buffer and that line end: nothing hidden, and
        // no second comparison of the whole.
        if (!added.empty()) return;
    }
    told = document.text.with_end(
        added, [&](std::string_view saved) { return hidden_differences(saved, *disk); });
}

void Server::publish(Document& document) {
    const Layout& layout = layout_of(document);
    // A newer text waits: its own check follows.
    if (inbox_->changes_waiting(document.uri)) return;
    std::vector<std::string> list = diagnostics(layout, document.uri, encoding_);
    // A map under another name, which the tool would not read.
    if (const std::optional<std::string> misnamed = misnamed_words(file_name_of(document.uri)))
        list.push_back("{\"range\":" + json_range({}) +
                       ",\"severity\":2,\"source\":\"telmcksum-explain\",\"code\":" +
                       json_text(hint_key(HintKind::kMapMisnamed)) +
                       ",\"message\":" + json_text(*misnamed) + "}");
    for (const std::string& difference : disk_[document.uri].told)
        list.push_back("{\"range\":" + json_range({}) +
                       ",\"severity\":2,\"source\":\"telmcksum-explain\",\"code\":"
                       "\"file_on_disk\",\"message\":" +
                       json_text(difference) + "}");
    notify("textDocument/publishDiagnostics", "{\"uri\":" + json_text(document.uri) +
                                                  say(",\"version\":{}", document.version) +
                                                  ",\"diagnostics\":" + json_list(list) + "}");
}

}  // namespace explain::lsp
