/*
 * Runs the reading loop that frames input, parses it and pushes the result to the inbox. A bad
 * header, an oversized body or broken JSON becomes a malformed entry and the loop goes on; only
 * the end of the input stops it.
 */
#include "explain/lsp/inbox.h"

#include "explain/host/host.h"
#include "explain/lsp/framing.h"

namespace explain::lsp {

void read_messages(std::FILE* in, std::shared_ptr<Inbox> shared) {
    Inbox& inbox = *shared;
    MessageReader reader(
        [in](char* buffer, std::size_t size) { return host::read_some(in, buffer, size); });
    std::string body;
    std::string error;
    for (;;) {
        const MessageReader::Outcome outcome = reader.next(body, error);
        Incoming incoming;
        if (outcome == MessageReader::Outcome::kEnd) {
            // A default Incoming already has the kind kEnd, so it is pushed as it is, and nothing
            // follows it.
            inbox.push(std::move(incoming));
            return;
        }
        if (outcome == MessageReader::Outcome::kMessage) {
            if (std::optional<Value> value = parse_json(body, &error)) {
                incoming.kind = Incoming::Kind::kMessage;
                incoming.message = std::move(*value);
            } else {
                incoming.kind = Incoming::Kind::kMalformed;
                incoming.error = "the message is no JSON: " + error;
            }
        } else {
            incoming.kind = Incoming::Kind::kMalformed;
            incoming.error = error;
        }
        body.clear();
        inbox.push(std::move(incoming));
    }
}

}  // namespace explain::lsp
