/*
 * Holds JSON values and the parser that makes them. parse_json() runs a Parser over the text; its
 * parse() picks a reader by the first byte, and objects and arrays call parse() again for their
 * contents, filling the Value in place. The readers share at_, the position reached, and return
 * false as soon as one fails, which ends the whole parse with the first reason. Lookups on a
 * finished Value give a null or empty result for a missing member or a wrong kind, so callers can
 * chain them unchecked.
 */
#include "explain/lsp/json_value.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "explain/reports/text.h"

namespace explain::lsp {

namespace {

// Lookups return references, so a miss needs an object that outlives the call; these two stand in
// for it.
const Value kNull;
const std::vector<Value> kNoItems;

}  // namespace

// Keeps the number as written beside its double, so json() can give back 1.0 or 1e3 unchanged.
Value Value::number(double value, std::string text) {
    Value made;
    made.kind_ = Kind::kNumber;
    made.number_ = value;
    made.text_ = std::move(text);
    return made;
}

Value Value::string(std::string text) {
    Value made;
    made.kind_ = Kind::kString;
    made.text_ = std::move(text);
    return made;
}

// A missing key and a value that is no object both give the null value, so value["a"]["b"] works
// even where "a" is absent.
const Value& Value::operator[](std::string_view key) const {
    if (kind_ != Kind::kObject) return kNull;
    // The last of two members of one name, as most readers take it.
    for (auto member = members_->rbegin(); member != members_->rend(); ++member)
        if (member->first == key) return member->second;
    return kNull;
}

// Tells a member that is null from one that is absent, which operator[] cannot, as both give a
// null value there.
bool Value::has(std::string_view key) const {
    if (kind_ != Kind::kObject) return false;
    for (const auto& member : *members_)
        if (member.first == key) return true;
    return false;
}

const std::vector<Value>& Value::items() const {
    return kind_ == Kind::kArray ? *items_ : kNoItems;
}

std::optional<int64_t> Value::integer() const {
    // The negated comparison also turns away NaN and infinity, and the bound lies just under 2^63
    // (about 9.223e18), so the cast below is always defined. 3.0 gives 3; 2.5 and 1e400 give
    // nothing.
    if (kind_ != Kind::kNumber || !(std::fabs(number_) < 9.2e18) || number_ != std::floor(number_))
        return std::nullopt;
    return static_cast<int64_t>(number_);
}

// Sets the kind and makes the vector together, because items() and json() dereference items_ on
// the kind alone. object_members() does the same for members_.
std::vector<Value>& Value::array_items() {
    kind_ = Kind::kArray;
    if (!items_) items_ = std::make_shared<std::vector<Value>>();
    return *items_;
}

std::vector<std::pair<std::string, Value>>& Value::object_members() {
    kind_ = Kind::kObject;
    if (!members_) members_ = std::make_shared<std::vector<std::pair<std::string, Value>>>();
    return *members_;
}

std::string Value::json() const {
    switch (kind_) {
        case Kind::kNull:
            return "null";
        case Kind::kFalse:
            return "false";
        case Kind::kTrue:
            return "true";
        case Kind::kNumber:
            return text_;
        case Kind::kString:
            return json_string(text_, true);
        case Kind::kArray: {
            std::string out = "[";
            // The text is longer than its opening bracket only after a first item, which decides
            // whether a comma is due. Objects use the same test, and write out repeated keys as
            // often as they were read.
            for (const Value& item : *items_)
                out += (out.size() > 1 ? "," : "") + item.json();
            return out + "]";
        }
        case Kind::kObject: {
            std::string out = "{";
            for (const auto& [key, value] : *members_)
                out += (out.size() > 1 ? "," : "") + json_string(key, true) + ":" + value.json();
            return out + "}";
        }
    }
    return "null";
}

// A recursive descent parser over a view, which must stay valid while it runs. at_ never passes
// the end of the text, so the substr calls cannot throw and the size differences cannot wrap.
// Strings are copied into the values, so the result does not point into the text.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Value> document(std::string* error) {
        Value value;
        skip_space();
        bool good = parse(value, 0);
        skip_space();
        // One value must fill the whole text. For "1 2" the parse stops after the 1, the space is
        // skipped, and the error names byte 2, counted from 0.
        if (good && at_ != text_.size()) good = fail("text after the value");
        if (!good) {
            if (error != nullptr) *error = say("{} at byte {}", error_, at_);
            return std::nullopt;
        }
        return value;
    }

  private:
    // The first reason only, kept as the literal it is: a copy into a
    // string would be inlined as pieces of it.
    bool fail(const char* why) {
        if (error_ == nullptr) error_ = why;
        return false;
    }

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // Checks only the word's own length; whatever follows is left to the caller, so "truex" fails
    // in document() as text after the value.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return fail("an unknown word");
        at_ += word.size();
        return true;
    }

    bool parse(Value& value, int depth) {
        if (at_ == text_.size()) return fail("the text ends where a value should stand");
        switch (text_[at_]) {
            case '{':
                // Each level of nesting is a level of recursion, so the depth limit keeps hostile
                // or broken input from exhausting the stack.
                return depth < kMostDepth ? object(value, depth) : fail("nesting too deep");
            case '[':
                return depth < kMostDepth ? array(value, depth) : fail("nesting too deep");
            case '"':
                value.kind_ = Value::Kind::kString;
                return string(value.text_);
            case 't':
                value.kind_ = Value::Kind::kTrue;
                return literal("true");
            case 'f':
                value.kind_ = Value::Kind::kFalse;
                return literal("false");
            case 'n':
                // Sets no kind: every caller passes a freshly made Value, which is null by
                // default.
                return literal("null");
            default:
                return number(value);
        }
    }

    // Whether the next byte is `c`, taken if so.
    bool take(char c) {
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // The items of an object or array, from its opening brace or bracket
    // to `close`, each read by `item`, commas between them.
    template <class Item>
    bool items(char close, const char* unclosed, Item item) {
        ++at_;
        skip_space();
        if (take(close)) return true;
        for (;;) {
            skip_space();
            if (!item()) return false;
            skip_space();
            // After a comma another item must follow, so a trailing one is refused: in "[1,]" the
            // bracket goes to parse(), which fails with an unknown character at byte 3.
            if (take(',')) continue;
            if (take(close)) return true;
            return fail(unclosed);
        }
    }

    bool object(Value& value, int depth) {
        auto& members = value.object_members();
        return items('}', "a comma or a brace should follow", [&] {
            if (at_ == text_.size() || text_[at_] != '"') return fail("a key should stand here");
            std::string key;
            if (!string(key)) return false;
            skip_space();
            if (!take(':')) return fail("a colon should follow");
            skip_space();
            members.emplace_back(std::move(key), Value());
            // The reference from back() stays good during the nested parse, which fills only that
            // value's own contents; this vector grows again only after it returns. array() relies
            // on the same.
            return parse(members.back().second, depth + 1);
        });
    }

    bool array(Value& value, int depth) {
        auto& items_read = value.array_items();
        return items(']', "a comma or a bracket should follow", [&] {
            items_read.emplace_back();
            return parse(items_read.back(), depth + 1);
        });
    }

    bool digits() {
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > from;
    }

    bool number(Value& value) {
        const std::size_t from = at_;
        take('-');
        // A leading zero stands alone: "01" is read as 0, and the 1 left over is then refused by
        // the caller. This is also where any byte that starts no other value ends up.
        if (!take('0') && !digits()) return fail("an unknown character");
        if (take('.') && !digits()) return fail("a fraction without digits");
        if (take('e') || take('E')) {
            // Takes one sign at most, so "1e+-5" fails for want of digits.
            if (!take('+')) take('-');
            if (!digits()) return fail("an exponent without digits");
        }
        // strtod needs a terminated string, which a view is not. As the form was checked above, it
        // never sees the hex numbers or "inf" it would otherwise accept.
        const std::string written(text_.substr(from, at_ - from));
        value = Value::number(std::strtod(written.c_str(), nullptr), written);
        return true;
    }

    // Reads four hex digits, the highest first, each shifting the earlier ones up by four bits:
    // "00e9" gives 0xE9. On success at_ stands behind them.
    bool hex4(uint32_t& unit) {
        if (text_.size() - at_ < 4) return fail("a short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return fail("a bad \\u escape");
        }
        return true;
    }

    bool escape(std::string& out) {
        if (at_ == text_.size()) return fail("the text ends in an escape");
        const char c = text_[at_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return fail("an unknown escape");
        }
        uint32_t unit;
        if (!hex4(unit)) return false;
        // A lone surrogate has no UTF-8 form: the string would not be text.
        if (unit >= 0xDC00 && unit < 0xE000) return fail("a lone low surrogate");
        if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low;
            if (text_.substr(at_, 2) != "\\u") return fail("a lone high surrogate");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return fail("a lone high surrogate");
            // Joins the ten low bits of each half: D83D and DE00 give 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, unit);
        return true;
    }

    // Starts on the opening quote and ends behind the closing one. It appends to `out`, so callers
    // pass an empty string.
    bool string(std::string& out) {
        ++at_;
        for (;;) {
            // The plain run up to the next quote, backslash or control byte
            // in one piece: a large document costs one pass.
            std::size_t end = at_;
            while (end < text_.size()) {
                const auto byte = static_cast<unsigned char>(text_[end]);
                if (byte == '"' || byte == '\\' || byte < 0x20) break;
                ++end;
            }
            const std::string_view run = text_.substr(at_, end - at_);
            // Each run can be checked by itself: it stops only at an ASCII byte or the end of the
            // text, which never splits a valid character of several bytes.
            if (!is_utf8(run)) return fail("a string that is not UTF-8");
            out.append(run);
            at_ = end;
            if (at_ == text_.size()) return fail("a string without its closing quote");
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') return fail("a control character in a string");
            if (!escape(out)) return false;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    const char* error_ = nullptr;
};

// `error` may be null, and is written only when the parse fails.
std::optional<Value> parse_json(std::string_view text, std::string* error) {
    return Parser(text).document(error);
}

}  // namespace explain::lsp
