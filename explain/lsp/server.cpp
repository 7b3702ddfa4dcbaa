// The dispatcher: the protocol's life cycle, the documents, and when each
// is checked. A reader thread frames and parses the messages, so that a
// change that arrives while a check runs waits in the inbox, and a check
// whose document has changed since is not published.
#include "explain/lsp/server.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explain/diagnosis/not_found.h"
#include "explain/host/host.h"
#include "explain/lsp/actions.h"
#include "explain/lsp/check.h"
#include "explain/lsp/diagnostics.h"
#include "explain/lsp/disk.h"
#include "explain/lsp/document.h"
#include "explain/lsp/hover.h"
#include "explain/lsp/inbox.h"
#include "explain/lsp/json_value.h"
#include "explain/lsp/layout.h"
#include "explain/lsp/protocol.h"
#include "explain/lsp/symbols.h"
#include "explain/reports/text.h"

namespace explain::lsp {

namespace {

// A change is checked once no other has come for so long: typing does not
// start a check at each key, and the diagnostic still follows at once.
constexpr auto kDebounce = std::chrono::milliseconds(20);

// JSON-RPC's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

class Server {
  public:
    explicit Server(std::FILE* out) : out_(out) {}

    int run(std::FILE* in) {
        // The reader may wait on the input for good: the process ends
        // without it, which keeps its inbox.
        std::thread(read_messages, in, inbox_).detach();
        for (;;) {
            std::optional<Incoming> incoming = inbox_->pop(next_check());
            if (!incoming) {
                run_due_checks();
                continue;
            }
            if (incoming->kind == Incoming::Kind::kEnd) return shut_down_ ? 0 : 1;
            if (incoming->kind == Incoming::Kind::kMalformed) {
                send_error("null", kParseError, incoming->error);
                continue;
            }
            if (std::optional<int> status = handle(incoming->message)) return *status;
        }
    }

  private:
    struct Checked {
        uint64_t changes = 0;
        std::unique_ptr<Layout> layout;
    };

    void send(const std::string& body) {
        const std::string header = say("Content-Length: {}\r\n\r\n", body.size());
        std::fwrite(header.data(), 1, header.size(), out_);
        std::fwrite(body.data(), 1, body.size(), out_);
        std::fflush(out_);
    }
    void send_result(const std::string& id, const std::string& result) {
        send("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}");
    }
    void send_error(const std::string& id, int code, const std::string& message) {
        send("{\"jsonrpc\":\"2.0\",\"id\":" + id + say(",\"error\":{\"code\":{}", code) +
             ",\"message\":" + json_text(message) + "}}");
    }
    void notify(const char* method, const std::string& params) {
        send("{\"jsonrpc\":\"2.0\",\"method\":" + json_text(method) + ",\"params\":" + params +
             "}");
    }

    // The exit status where the message ends the server.
    std::optional<int> handle(const Value& message) {
        const Value& method = message["method"];
        const bool is_request = message.has("id");
        const Value& id = message["id"];
        if (!message.is_object() || !method.is_string() ||
            (is_request && !id.is_string() && !id.integer())) {
            const bool answerable = is_request && (id.is_string() || id.integer());
            // A response to a request of ours (we send none) is passed over.
            if (message.is_object() && !message.has("method") &&
                (message.has("result") || message.has("error")))
                return std::nullopt;
            send_error(answerable ? id.json() : "null", kInvalidRequest,
                       "the message is no request or notification");
            return std::nullopt;
        }
        const std::string& name = method.text();
        const Value& params = message["params"];
        if (name == "exit") return shut_down_ ? 0 : 1;
        if (!is_request) {
            if (initialized_ && !shut_down_) notification(name, params);
            return std::nullopt;
        }
        const std::string id_json = id.json();
        if (name == "initialize") {
            if (initialized_)
                send_error(id_json, kInvalidRequest, "initialize was already sent");
            else
                initialize(id_json, params);
        } else if (!initialized_) {
            send_error(id_json, kServerNotInitialized, "initialize must come first");
        } else if (shut_down_) {
            send_error(id_json, kInvalidRequest, "the server is shut down");
        } else if (name == "shutdown") {
            shut_down_ = true;
            send_result(id_json, "null");
        } else {
            request(id_json, name, params);
        }
        return std::nullopt;
    }

    void initialize(const std::string& id, const Value& params) {
        initialized_ = true;
        // UTF-8 where the client offers it, else UTF-16, which every client
        // takes; the offsetEncoding of clients older than 3.17 too.
        const Value& general = params["capabilities"]["general"];
        bool utf8 = false;
        for (const Value& offered : general["positionEncodings"].items())
            utf8 = utf8 || offered.text() == "utf-8";
        bool old_utf8 = false;
        for (const Value& offered : params["capabilities"]["offsetEncoding"].items())
            old_utf8 = old_utf8 || offered.text() == "utf-8";
        encoding_ = utf8 || old_utf8 ? Encoding::kUtf8 : Encoding::kUtf16;
        // Each change as the whole text (sync 1): a client that counts a
        // CR alone otherwise than the protocol would give ranges that land
        // elsewhere here, and the two texts part for good.
        std::string capabilities =
            "{\"positionEncoding\":" + json_text(encoding_name(encoding_)) +
            ",\"textDocumentSync\":{\"openClose\":true,\"change\":1,\"save\":{\"includeText\":"
            "false}},\"hoverProvider\":true,\"documentSymbolProvider\":true,"
            "\"codeActionProvider\":{\"codeActionKinds\":[\"quickfix\"]},"
            "\"codeLensProvider\":{\"resolveProvider\":false},"
            "\"executeCommandProvider\":{\"commands\":[" +
            json_text(kVerdictCommand) + "]}}";
        std::string result = "{\"capabilities\":" + capabilities +
                             ",\"serverInfo\":{\"name\":\"telmcksum-explain\",\"version\":" +
                             json_text(TELMCKSUM_VERSION) + "}";
        if (old_utf8 || params["capabilities"].has("offsetEncoding"))
            result += ",\"offsetEncoding\":" + json_text(encoding_name(encoding_));
        send_result(id, result + "}");
    }

    static bool is_map(const Document& document) {
        return document.language == "telmmap" || names_map(document.uri);
    }

    void notification(const std::string& name, const Value& params) {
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

    std::optional<Clock::time_point> next_check() const {
        std::optional<Clock::time_point> next;
        for (const auto& [uri, when] : due_)
            if (!next || when < *next) next = when;
        return next;
    }

    void run_due_checks() {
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

    const Layout& layout_of(Document& document) {
        document.settle(encoding_);
        Checked& checked = checked_[document.uri];
        if (!checked.layout || checked.changes != document.changes) {
            checked.layout = std::make_unique<Layout>(document.text, check_saved(document));
            checked.changes = document.changes;
        }
        return *checked.layout;
    }

    // The bytes the editor saves: the buffer and, where it showed on a save,
    // the last line end that the editor adds itself (Neovim and Vim, which
    // send a buffer read without one without it, and write it).
    Report check_saved(Document& document) {
        return document.text.with_end(added_on_save_[document.uri], [&](std::string_view saved) {
            return check(saved, document.uri);
        });
    }

    void look_on_disk(Document& document, bool saved = false) {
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

    void publish(Document& document) {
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

    void request(const std::string& id, const std::string& name, const Value& params) {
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
        document.settle(encoding_);
        if (!is_map(document)) {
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
            send_result(id, json_list(code_actions(
                                layout, document.uri, params, encoding_,
                                disk_[document.uri].cr_cr_lf_in(document.text.bytes()))));
        }
    }

    std::FILE* out_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    bool initialized_ = false;
    bool shut_down_ = false;
    Encoding encoding_ = Encoding::kUtf16;
    std::map<std::string, Document> documents_;
    std::map<std::string, Checked> checked_;
    std::map<std::string, Clock::time_point> due_;
    std::map<std::string, OnDisk> disk_;
    std::map<std::string, std::string> added_on_save_;
};

}  // namespace

int serve(std::FILE* in, std::FILE* out) {
    return Server(out).run(in);
}

}  // namespace explain::lsp
