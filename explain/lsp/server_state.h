// The server's state and its parts, in three files by concern: the
// protocol's life cycle and the dispatch (server.cpp), the documents and
// when each is checked (open_documents.cpp), and the requests about a
// document (document_requests.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "explain/lsp/disk.h"
#include "explain/lsp/document.h"
#include "explain/lsp/inbox.h"
#include "explain/lsp/json_value.h"
#include "explain/lsp/layout.h"
#include "explain/lsp/protocol.h"

namespace explain::lsp {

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

    int run(std::FILE* in);

  private:
    struct Checked {
        uint64_t changes = 0;
        std::unique_ptr<Layout> layout;
    };

    void send(const std::string& body);
    void send_result(const std::string& id, const std::string& result);
    void send_error(const std::string& id, int code, const std::string& message);
    void notify(const char* method, const std::string& params);

    // The exit status where the message ends the server.
    std::optional<int> handle(const Value& message);
    void initialize(const std::string& id, const Value& params);

    static bool is_map(const Document& document);
    void notification(const std::string& name, const Value& params);
    std::optional<Clock::time_point> next_check() const;
    void run_due_checks();
    const Layout& layout_of(Document& document);
    // The bytes the editor saves: the buffer and, where it showed on a save,
    // the last line end that the editor adds itself (Neovim and Vim, which
    // send a buffer read without one without it, and write it).
    Report check_saved(Document& document);
    void look_on_disk(Document& document, bool saved = false);
    void publish(Document& document);

    void request(const std::string& id, const std::string& name, const Value& params);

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

}  // namespace explain::lsp
