/*
 * Checks SVG text against the syntax of XML 1.0 and JSON text against the JSON grammar by
 * recursive descent, building no tree. A shared reader keeps a position in the text and the first
 * fault found; the two checkers derive from it and move the position forward as their rules match.
 * Noting a fault adds the byte offset and yields false, which unwinds the callers. XML takes two
 * passes, one over the characters and one over the syntax, while JSON decodes characters as it
 * meets them inside strings.
 */
#include "tests/unit/document_check.h"

#include <cstdint>
#include <string>
#include <vector>

namespace document_check {

namespace {

// Text read from the start, which keeps the first fault it meets.
class Reader {
  public:
    // Holds a view and copies nothing, so the text must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}

  protected:
    // Returns false so that a rule can note a fault and give up in one statement. Later calls
    // change nothing, so the message and offset are those of the rule that failed first.
    bool fail(const std::string& why) {
        if (fault_.empty()) fault_ = why + " at offset " + std::to_string(at_);
        return false;
    }
    bool at_end() const { return at_ == text_.size(); }
    // Gives NUL at the end of the text, where a real NUL byte looks the same; at_end() tells the
    // two apart.
    char peek() const { return at_end() ? '\0' : text_[at_]; }
    bool starts(std::string_view word) const { return text_.substr(at_, word.size()) == word; }
    bool take(char c) {
        if (at_end() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // All or nothing: at_ stays put when the word does not match, so alternatives can be tried one
    // after another.
    bool take(std::string_view word) {
        if (!starts(word)) return false;
        at_ += word.size();
        return true;
    }
    bool expect(std::string_view word) {
        return take(word) || fail("'" + std::string(word) + "' expected");
    }

    // The code point at `at`, and its length in bytes; 0 where no valid
    // UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) starts.
    std::size_t decode(std::size_t at, uint32_t& value) const {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        const unsigned lead = byte(at);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Bytes 0x80 to 0xBF cannot lead, 0xC0 and 0xC1 would start overlong forms, and a lead
        // past 0xF4 lies beyond U+10FFFF. The length test must come before the loop reads the
        // following bytes.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text_.size()) return 0;
        // Masks off the length bits of the lead byte. For C3 A9 the length is 2 and the mask 0x7F
        // >> 2 = 0x1F, so 0xC3 gives 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
        value = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) return 0;
            value = value << 6 | (byte(at + i) & 0x3Fu);
        }
        // The least code point that needs each length, indexed by length. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return length;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string fault_;
};

// U+0000 is not among them, so once characters() has passed, a NUL from peek() means the end of
// the text.
bool is_xml_char(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_name_start(uint32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(uint32_t c) {
    return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Xml : public Reader {
  public:
    using Reader::Reader;

    // characters() must accept the whole text first, since name() does not check the length that
    // decode gives. A declaration is looked for at offset 0 alone; one that follows white space
    // reaches misc() and is refused as an instruction named xml.
    std::string fault() {
        if (characters() && (!starts("<?xml") || declaration()) && misc()) {
            if (!take('<'))
                fail("no root element");
            else if (element(0) && misc() && !at_end())
                fail("more than one root element, or text after it");
        }
        return fault_;
    }

  private:
    // The whole text is UTF-8 and holds only characters that XML allows.
    bool characters() {
        while (!at_end()) {
            uint32_t c = 0;
            const std::size_t length = decode(at_, c);
            if (length == 0) return fail("a byte that is not part of valid UTF-8");
            if (!is_xml_char(c))
                return fail("the code point " + std::to_string(c) + ", which XML 1.0 forbids");
            at_ += length;
        }
        at_ = 0;
        return true;
    }

    bool space() {
        const std::size_t from = at_;
        while (!at_end() && is_space(peek()))
            ++at_;
        return at_ > from;
    }

    // Takes the longest run of name characters. Digits, '-' and '.' are allowed from the second
    // character on. The caller's string is set on success alone.
    bool name(std::string* taken = nullptr) {
        const std::size_t from = at_;
        for (bool first = true; !at_end(); first = false) {
            uint32_t c = 0;
            const std::size_t length = decode(at_, c);
            if (!(first ? is_name_start(c) : is_name_char(c))) break;
            at_ += length;
        }
        if (at_ == from) return fail("a name expected");
        if (taken != nullptr) *taken = std::string(text_.substr(from, at_ - from));
        return true;
    }

    bool equals() {
        space();
        if (!expect("=")) return false;
        space();
        return true;
    }

    // The declaration's pseudo-attributes, in their order.
    bool declaration() {
        take("<?xml");
        if (!space() || !expect("version") || !equals()) return false;
        if (!take("\"1.0\"") && !take("'1.0'")) return fail("version 1.0 expected");
        const auto pseudo = [&](std::string_view key, bool (*allowed)(std::string_view)) {
            const std::size_t from = at_;
            if (!space() || !take(key)) {
                // Gives back the white space too, because the next key needs it: with standalone
                // straight after version, the try for encoding takes the blank, and the try for
                // standalone must find it again.
                at_ = from;
                return true;
            }
            if (!equals()) return false;
            const char quote = peek();
            if (!take('"') && !take('\'')) return fail("a quoted value expected");
            const std::size_t begin = at_;
            while (!at_end() && peek() != quote)
                ++at_;
            if (!allowed(text_.substr(begin, at_ - begin)))
                return fail("a value XML does not allow");
            return expect(std::string_view(&quote, 1));
        };
        const auto encoding = [](std::string_view value) {
            // Setting bit 0x20 turns A to Z into a to z, such as 'U' 0x55 into 'u' 0x75, so one
            // range covers both cases. The test for an empty value must come before value[0].
            if (value.empty() || !((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z'))
                return false;
            for (const char c : value)
                if (!(((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-'))
                    return false;
            return true;
        };
        const auto yes_or_no = [](std::string_view value) {
            return value == "yes" || value == "no";
        };
        if (!pseudo("encoding", encoding) || !pseudo("standalone", yes_or_no)) return false;
        space();
        return expect("?>");
    }

    // Comments, processing instructions and white space.
    bool misc() {
        while (true) {
            if (space()) continue;
            if (starts("<!--")) {
                if (!comment()) return false;
            } else if (starts("<?")) {
                if (!instruction()) return false;
            } else if (starts("<!DOCTYPE")) {
                // Without a document type no entity can be declared, which is why reference() can
                // do with five names.
                return fail("a document type, which these documents never have");
            } else {
                return true;
            }
        }
    }

    bool comment() {
        take("<!--");
        while (!at_end()) {
            // The end is tried before the bare '--' that it begins with. A comment closed by
            // '--->' fails, as its first two dashes are not followed by '>'.
            if (take("-->")) return true;
            if (starts("--")) return fail("'--' inside a comment");
            ++at_;
        }
        return fail("a comment without its end");
    }

    bool instruction() {
        take("<?");
        std::string target;
        if (!name(&target)) return false;
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return fail("a processing instruction named xml");
        if (take("?>")) return true;
        if (!space()) return fail("white space expected");
        while (!at_end())
            if (take("?>"))
                return true;
            else
                ++at_;
        return fail("a processing instruction without its end");
    }

    bool reference() {
        take('&');
        if (take('#')) {
            const bool hex = take('x');
            uint32_t value = 0;
            std::size_t digits = 0;
            for (; !at_end() && peek() != ';'; ++at_, ++digits) {
                const char c = peek();
                const int digit = c >= '0' && c <= '9' ? c - '0'
                                  : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f'
                                      ? (c | 0x20) - 'a' + 10
                                      : -1;
                if (digit < 0) return fail("a character reference with a wrong digit");
                value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
                // Testing inside the loop keeps value from overflowing: it is at most 0x10FFFF
                // before the next digit, and 0x10FFFF * 16 + 15 fits in 32 bits. For &#xE9; it
                // goes 14, then 14 * 16 + 9 = 233.
                if (value > 0x10FFFF) return fail("a character reference past U+10FFFF");
            }
            if (digits == 0 || !take(';'))
                return fail("a character reference without digits or ';'");
            if (!is_xml_char(value)) return fail("a reference to a character XML 1.0 forbids");
            return true;
        }
        std::string entity;
        if (!name(&entity) || !expect(";")) return false;
        for (const char* known : {"lt", "gt", "amp", "apos", "quot"})
            if (entity == known) return true;
        return fail("the undeclared entity &" + entity + ";");
    }

    // The kind of quote that opens the value must close it; the other kind may stand inside.
    bool attribute_value() {
        const char quote = peek();
        if (!take('"') && !take('\'')) return fail("an attribute value without quotes");
        while (!at_end() && peek() != quote) {
            if (peek() == '<') return fail("'<' in an attribute value");
            if (peek() == '&') {
                if (!reference()) return false;
            } else {
                ++at_;
            }
        }
        return expect(std::string_view(&quote, 1));
    }

    // After its '<'.
    bool element(int depth) {
        // Bounds the recursion, and with it the stack. The root has depth 0, so 257 nested levels
        // pass.
        if (depth > 256) return fail("elements nested too deep to check");
        std::string tag;
        if (!name(&tag)) return false;
        std::vector<std::string> attributes;
        while (true) {
            // Remembered before the end of the tag is tried: white space is optional before '>' or
            // '/>' but required before an attribute, so a="1"b="2" fails at b.
            const bool spaced = space();
            if (take("/>")) return true;
            if (take('>')) break;
            if (!spaced) return fail("white space expected before an attribute");
            std::string key;
            if (!name(&key) || !equals() || !attribute_value()) return false;
            for (const std::string& other : attributes)
                if (other == key) return fail("the attribute " + key + " twice");
            attributes.push_back(key);
        }
        while (true) {
            if (at_end()) return fail("the element " + tag + " without its end tag");
            // The longer openings are tried before the bare '<' that they begin with; otherwise an
            // end tag or a comment would be taken for a child element.
            if (take("</")) {
                std::string end;
                if (!name(&end)) return false;
                if (end != tag) return fail("the end tag of " + end + " in " + tag);
                space();
                return expect(">");
            }
            if (starts("<!--")) {
                if (!comment()) return false;
            } else if (take("<![CDATA[")) {
                // Nothing inside is parsed, so '<' and '&' may stand here as they are.
                while (!take("]]>"))
                    if (at_end())
                        return fail("a CDATA section without its end");
                    else
                        ++at_;
            } else if (starts("<?")) {
                if (!instruction()) return false;
            } else if (take('<')) {
                if (!element(depth + 1)) return false;
            } else if (peek() == '&') {
                if (!reference()) return false;
            } else if (starts("]]>")) {
                return fail("']]>' in text");
            } else {
                ++at_;
            }
        }
    }
};

class Json : public Reader {
  public:
    using Reader::Reader;

    std::string fault() {
        space();
        if (value(0)) {
            space();
            // Also catches what a shorter match leaves behind: 01 is read as the number 0, and the
            // 1 is then text after the value.
            if (!at_end()) fail("text after the value");
        }
        return fault_;
    }

  private:
    bool value(int depth) {
        if (depth > 256) return fail("values nested too deep to check");
        switch (peek()) {
            case '{':
                return members(depth, '}', true);
            case '[':
                return members(depth, ']', false);
            case '"':
                return string();
            case 't':
                return expect("true");
            case 'f':
                return expect("false");
            case 'n':
                return expect("null");
            default:
                // Empty text ends up here too, as peek() gives NUL, and is reported as a value
                // expected.
                return number();
        }
    }

    // Serves objects and arrays alike; keyed asks for a string and a colon before each value. The
    // caller has seen the opening bracket, which is stepped over unchecked.
    bool members(int depth, char close, bool keyed) {
        ++at_;
        space();
        if (take(close)) return true;
        do {
            space();
            if (keyed) {
                if (!string()) return false;
                space();
                if (!expect(":")) return false;
                space();
            }
            // A value must follow each comma, so [1,] fails here at the bracket. In an object the
            // key test above does the same.
            if (!value(depth + 1)) return false;
            space();
        } while (take(','));
        return take(close) || fail(std::string("',' or '") + close + "' expected");
    }

    bool string() {
        if (!take('"')) return fail("a string expected");
        while (!at_end() && peek() != '"') {
            uint32_t c = 0;
            const std::size_t length = decode(at_, c);
            if (length == 0) return fail("a byte that is not part of valid UTF-8");
            if (c < 0x20) return fail("a control character in a string");
            at_ += length;
            if (c != '\\') continue;
            const char escape = peek();
            ++at_;
            if (escape == 'u') {
                // A text that ends within the four digits fails as well, since peek() then gives
                // NUL, which is no hexadecimal digit.
                for (int i = 0; i < 4; ++i, ++at_) {
                    const char digit = peek();
                    if (!((digit >= '0' && digit <= '9') ||
                          ((digit | 0x20) >= 'a' && (digit | 0x20) <= 'f')))
                        return fail("\\u without four hexadecimal digits");
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos ||
                       escape == '\0') {
                return fail("an unknown escape");
            }
        }
        return take('"') || fail("a string without its end");
    }

    bool digits() {
        const std::size_t from = at_;
        while (!at_end() && peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > from;
    }

    bool number() {
        take('-');
        // A leading 0 stands alone, and other numbers start with 1 to 9. A lone '-' fails here.
        if (!take('0') && !(peek() >= '1' && peek() <= '9' && digits()))
            return fail("a value expected");
        if (take('.') && !digits()) return fail("a fraction without digits");
        if (take('e') || take('E')) {
            // Takes one sign at most: in 1e+- the '-' is left for digits(), which finds none.
            if (!take('+')) take('-');
            if (!digits()) return fail("an exponent without digits");
        }
        return true;
    }

    void space() {
        while (!at_end() && is_space(peek()))
            ++at_;
    }
};

}  // namespace

std::string xml_fault(std::string_view text) {
    return Xml(text).fault();
}

std::string json_fault(std::string_view text) {
    return Json(text).fault();
}

}  // namespace document_check
