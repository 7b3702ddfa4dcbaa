// What the reader thread hands the dispatcher: each message framed and
// parsed, a malformed one with why, and the end of the input. A change that
// comes while a check runs waits here, where the dispatcher can see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "explain/lsp/json_value.h"

namespace explain::lsp {

using Clock = std::chrono::steady_clock;

struct Incoming {
    enum class Kind { kMessage, kMalformed, kEnd } kind = Kind::kEnd;
    Value message;
    std::string error;
};

class Inbox {
  public:
    void push(Incoming incoming) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(incoming));
        }
        ready_.notify_one();
    }
    // The next message, or nothing when `until` comes first.
    std::optional<Incoming> pop(std::optional<Clock::time_point> until) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto waiting = [this] { return !queue_.empty(); };
        if (until)
            ready_.wait_until(lock, *until, waiting);
        else
            ready_.wait(lock, waiting);
        if (queue_.empty()) return std::nullopt;
        Incoming incoming = std::move(queue_.front());
        queue_.pop_front();
        return incoming;
    }
    // A change of `uri` waits to be handled.
    bool changes_waiting(const std::string& uri) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Incoming& incoming : queue_)
            if (incoming.kind == Incoming::Kind::kMessage &&
                incoming.message["method"].text() == "textDocument/didChange" &&
                incoming.message["params"]["textDocument"]["uri"].text() == uri)
                return true;
        return false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Incoming> queue_;
};

// Reads the input until its end, for a thread of its own: the inbox is
// shared, as the thread may outlive the dispatcher.
void read_messages(std::FILE* in, std::shared_ptr<Inbox> inbox);

}  // namespace explain::lsp
