// The one JSON builder of the companion, for the report and for what each
// hexagon of a picture holds: objects and arrays laid out as each document
// reads best, their strings escaped by json_string.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "explain/reports/text.h"

namespace explain::json {

inline std::string indent(int depth) {
    return std::string(2 * static_cast<std::size_t>(depth), ' ');
}

// The members of one JSON object: on lines of their own at a depth, on one
// line, or (kTight) one a line after a one-blank indent with the braces
// around them.
class Object {
  public:
    enum class Layout { kLines, kOneLine, kTight };

    explicit Object(int depth, bool one_line = false)
        : depth_(depth), layout_(one_line ? Layout::kOneLine : Layout::kLines) {}
    explicit Object(Layout layout) : depth_(0), layout_(layout) {}

    Object& raw(const char* key, std::string value) {
        members_.emplace_back(json_string(key) + ": ", std::move(value));
        return *this;
    }
    Object& text(const char* key, std::string_view value) { return raw(key, json_string(value)); }
    Object& number(const char* key, int64_t value) { return raw(key, std::to_string(value)); }
    Object& number(const char* key, std::optional<int64_t> value) {
        return raw(key, value ? std::to_string(*value) : "null");
    }
    Object& flag(const char* key, bool value) { return raw(key, value ? "true" : "false"); }

    std::string str() const {
        std::ostringstream out;
        write(out);
        return std::move(out).str();
    }

    // The same, streamed: a large document is never held twice.
    void write(std::ostream& out) const {
        if (members_.empty()) {
            out << "{}";
            return;
        }
        std::string open = "{";
        std::string between = ", ";
        std::string close = "}";
        if (layout_ == Layout::kLines) {
            open = "{\n" + indent(depth_ + 1);
            between = ",\n" + indent(depth_ + 1);
            close = "\n" + indent(depth_) + "}";
        } else if (layout_ == Layout::kTight) {
            between = ",\n ";
        }
        out << open;
        for (std::size_t i = 0; i < members_.size(); ++i)
            out << (i == 0 ? "" : between) << members_[i].first << members_[i].second;
        out << close;
    }

  private:
    int depth_;
    Layout layout_;
    // Each member's key, then its value.
    std::vector<std::pair<std::string, std::string>> members_;
};

// An array with an item a line at `depth`.
inline std::string array(const std::vector<std::string>& items, int depth) {
    if (items.empty()) return "[]";
    std::string text = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += indent(depth + 1) + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return text + indent(depth) + "]";
}

// An array with no blanks, each item after `before`: "[1,2]", or
// "[\n  {…},\n  {…}]" with a line end and two blanks before each.
template <class Items, class Each>
std::string list(const Items& items, Each each, std::string_view before = "") {
    std::string text = "[";
    bool first = true;
    for (const auto& item : items) {
        text += first ? "" : ",";
        first = false;
        text += before;
        text += each(item);
    }
    return text + "]";
}

}  // namespace explain::json
