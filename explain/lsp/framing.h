// The base protocol's framing: each message a header part ("Content-Length:
// N", lines ending in CR LF, then an empty line) and N bytes of JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace explain::lsp {

// A body larger than this is read past and refused: a map of 200 MB is
// some 200 MB of JSON, and a length of terabytes is a broken header.
constexpr uint64_t kMostBody = uint64_t{1} << 30;

class MessageReader {
  public:
    // `read` fills up to `size` bytes and gives the count, 0 at the end of
    // the input.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
    explicit MessageReader(Source source) : source_(std::move(source)) {}

    enum class Outcome {
        kMessage,    // `body` holds one message's bytes
        kEnd,        // the input closed (mid-message too)
        kBadHeader,  // a header part without a usable length: read past, told in `error`
        kTooLarge,   // a body over kMostBody: read past
    };
    Outcome next(std::string& body, std::string& error);

  private:
    // The next byte, or -1 at the end.
    int byte();
    bool fill();

    Source source_;
    std::string buffer_;
    std::size_t at_ = 0;
};

}  // namespace explain::lsp
