// The JSON that the language server reads: a value tree from a parser of
// RFC 8259 text. Small on purpose: a message is parsed once and read by key,
// and a document of hundreds of megabytes is one string in it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace explain::lsp {

class Value {
  public:
    enum class Kind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

    Value() = default;
    static Value number(double value, std::string text);
    static Value string(std::string text);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::kNull; }
    bool is_string() const { return kind_ == Kind::kString; }
    bool is_number() const { return kind_ == Kind::kNumber; }
    bool is_object() const { return kind_ == Kind::kObject; }
    bool is_array() const { return kind_ == Kind::kArray; }
    bool is_bool() const { return kind_ == Kind::kTrue || kind_ == Kind::kFalse; }
    bool is_true() const { return kind_ == Kind::kTrue; }

    // A member, or a null value where there is none or this is no object.
    const Value& operator[](std::string_view key) const;
    bool has(std::string_view key) const;
    const std::vector<Value>& items() const;
    const std::string& text() const { return text_; }
    // A number that is a whole number within int64 range.
    std::optional<int64_t> integer() const;
    // The value as JSON again: numbers as they were written, strings
    // escaped, for an id that is echoed back.
    std::string json() const;

    // For the parser.
    std::vector<Value>& array_items();
    std::vector<std::pair<std::string, Value>>& object_members();

  private:
    Kind kind_ = Kind::kNull;
    double number_ = 0;
    // A string's bytes (UTF-8), or a number as it was written.
    std::string text_;
    std::shared_ptr<std::vector<Value>> items_;
    std::shared_ptr<std::vector<std::pair<std::string, Value>>> members_;
    friend class Parser;
    friend std::optional<Value> parse_json(std::string_view text, std::string* error);
};

// The value of a JSON text, or nothing with `error` saying why: the text
// must be one value with only white space around it, strings valid UTF-8
// once their escapes are read, nesting at most kMostDepth deep.
std::optional<Value> parse_json(std::string_view text, std::string* error = nullptr);

constexpr int kMostDepth = 64;

}  // namespace explain::lsp
