/*
 * Cuts a stream of bytes into messages. next() reads header lines one byte at a time through
 * byte(), then takes the body in pieces straight from the buffer, and both turn to fill() when the
 * buffer runs out. They share buffer_ and at_, the position of the first byte not yet consumed, so
 * bytes read beyond one message stay there for the next call.
 */
#include "explain/lsp/framing.h"

#include <algorithm>
#include <string>

namespace explain::lsp {

namespace {

constexpr std::size_t kChunk = 1 << 16;
// A header line longer than this is no header of this protocol.
constexpr std::size_t kMostHeaderLine = 1024;

// Folds ASCII letters only. Both texts must end together, so "Content-Lengthy" does not match
// "Content-Length".
bool equal_ignoring_case(const std::string& one, const char* two) {
    std::size_t i = 0;
    for (; i < one.size() && two[i] != '\0'; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(one[i]) != lower(two[i])) return false;
    }
    return i == one.size() && two[i] == '\0';
}

}  // namespace

// Drops the consumed bytes, then reads behind those still left. The second resize cuts the buffer
// back to what came, with the count held to the room given; false means the source had no more.
bool MessageReader::fill() {
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    const std::size_t got = source_(buffer_.data() + had, kChunk);
    buffer_.resize(had + std::min(got, kChunk));
    return got != 0;
}

int MessageReader::byte() {
    if (at_ == buffer_.size() && !fill()) return -1;
    // The cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
    return static_cast<unsigned char>(buffer_[at_++]);
}

MessageReader::Outcome MessageReader::next(std::string& body, std::string& error) {
    body.clear();
    error.clear();
    bool have_length = false;
    bool bad = false;
    uint64_t length = 0;
    bool any_line = false;
    for (;;) {
        std::string line;
        int c;
        // An overlong line is still read to its LF, but only its first 1024 bytes are stored, so a
        // line without end cannot use up memory.
        while ((c = byte()) != -1 && c != '\n')
            if (line.size() < kMostHeaderLine) line += static_cast<char>(c);
        if (c == -1) return Outcome::kEnd;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines between messages are passed over.
        if (line.empty() && !any_line) continue;
        if (line.empty()) break;
        any_line = true;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            bad = true;
            error = "a header line without a colon";
            continue;
        }
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        if (!equal_ignoring_case(name, "Content-Length")) continue;  // Content-Type, ...
        // Nineteen digits stay below 2^64 (9999999999999999999 against about 1.8e19), so
        // std::stoull below cannot throw for its range.
        if (value.empty() || value.size() > 19 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            bad = true;
            error = "a Content-Length that is no number";
            continue;
        }
        length = std::stoull(value);
        have_length = true;
    }
    if (!have_length || bad) {
        if (error.empty()) error = "a header without Content-Length";
        return Outcome::kBadHeader;
    }
    const bool too_large = length > kMostBody;
    // Room for the body as it comes, not as the header claims it.
    if (!too_large) body.reserve(static_cast<std::size_t>(std::min<uint64_t>(length, kChunk)));
    // A body that is too large is consumed too, only not stored, so that the next call starts
    // right behind it.
    while (length != 0) {
        if (at_ == buffer_.size() && !fill()) return Outcome::kEnd;
        const std::size_t take =
            static_cast<std::size_t>(std::min<uint64_t>(length, buffer_.size() - at_));
        if (!too_large) body.append(buffer_, at_, take);
        at_ += take;
        length -= take;
    }
    if (too_large) {
        body.clear();
        error = "a message larger than 1 GiB";
        return Outcome::kTooLarge;
    }
    return Outcome::kMessage;
}

}  // namespace explain::lsp
