// The dispatcher: the protocol's life cycle and which part answers each
// message. A reader thread frames and parses the messages, so that a
// change that arrives while a check runs waits in the inbox, and a check
// whose document has changed since is not published.
#include "explain/lsp/server.h"

#include <thread>

#include "explain/lsp/server_state.h"
#include "explain/lsp/symbols.h"
#include "explain/reports/text.h"

namespace explain::lsp {

int Server::run(std::FILE* in) {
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

void Server::send(const std::string& body) {
    const std::string header = say("Content-Length: {}\r\n\r\n", body.size());
    std::fwrite(header.data(), 1, header.size(), out_);
    std::fwrite(body.data(), 1, body.size(), out_);
    std::fflush(out_);
}

void Server::send_result(const std::string& id, const std::string& result) {
    send("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}");
}

void Server::send_error(const std::string& id, int code, const std::string& message) {
    send("{\"jsonrpc\":\"2.0\",\"id\":" + id + say(",\"error\":{\"code\":{}", code) +
         ",\"message\":" + json_text(message) + "}}");
}

void Server::notify(const char* method, const std::string& params) {
    send("{\"jsonrpc\":\"2.0\",\"method\":" + json_text(method) + ",\"params\":" + params + "}");
}

std::optional<int> Server::handle(const Value& message) {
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

void Server::initialize(const std::string& id, const Value& params) {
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

int serve(std::FILE* in, std::FILE* out) {
    return Server(out).run(in);
}

}  // namespace explain::lsp
