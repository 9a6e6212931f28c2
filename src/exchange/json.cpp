/*
 * Reads a JSON text into a tree of values by recursive descent: one cursor moves through the text,
 * and the next character decides which method reads what begins there. Objects and arrays read
 * their contents the same way, one level deeper. Blanks are skipped between tokens, so a method
 * that reads a value starts on its first character and leaves the cursor just behind its last. A
 * fault is reported at the cursor, which is why some places move it back before failing. A value's
 * text is wiped when it is moved from, overwritten or destroyed.
 */
#include "exchange/json.h"

#include "exchange/book.h"

namespace exchange::detail {

namespace {

// Deeper nesting than any export has is refused, so that no input exhausts the stack.
constexpr int kMaxDepth = 200;

} // namespace

// Moving a short string may copy its characters and leave them in the source, hence the wipe
// there. Such moves happen whenever a vector of items grows during parsing. The key vector hands
// over its storage whole, so it leaves no strings behind.
JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind_(other.kind_), text_(std::move(other.text_)), items_(std::move(other.items_)),
      keys_(std::move(other.keys_)) {
    WipeText(other.text_);
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    // Without this test, a move onto itself would wipe the value's own text.
    if (this != &other) {
        WipeText(text_);
        kind_ = other.kind_;
        text_ = std::move(other.text_);
        items_ = std::move(other.items_);
        keys_ = std::move(other.keys_);
        WipeText(other.text_);
    }
    return *this;
}

JsonValue::~JsonValue() {
    // The items need no step here: destroying items_ runs this destructor for each of them, and so
    // on down the tree.
    WipeText(text_);
    for (std::string& key : keys_) {
        WipeText(key);
    }
}

// For strings and numbers the view points into this value and is good only while the value lives
// unchanged. An empty view does not tell an empty string from null, an array or an object; the
// kind does.
std::string_view JsonValue::Text() const {
    switch (kind_) {
    case Kind::String:
    case Kind::Number:
        return text_;
    case Kind::True:
        return "true";
    case Kind::False:
        return "false";
    default:
        return {};
    }
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    if (kind_ != Kind::Object) {
        return nullptr;
    }
    // The parser appends a key and then its value, so one index serves both vectors. The search is
    // linear.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            return &items_[i];
        }
    }
    return nullptr;
}

// Keeps a view of the text and a reference to the name, so both must outlive the parser. The
// cursor is never reset: one parser reads one document.
class JsonParser {
public:
    JsonParser(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    JsonValue Document() {
        JsonValue value;
        Blanks();
        Value(value, 0);
        Blanks();
        // Value stops behind the first complete value, so `{} x` parses up to the x and is refused
        // only here.
        if (p_ != text_.size()) {
            Fail("text after the end of the JSON value");
        }
        return value;
    }

private:
    [[noreturn]] void Fail(std::string_view what) const { FailAt(name_, text_, p_, what); }

    bool AtEnd() const { return p_ == text_.size(); }
    // The NUL given at the end matches no character the grammar asks for, so callers can compare
    // without testing for the end first. AtEnd tells it from a NUL in the text where the message
    // differs.
    char Peek() const { return AtEnd() ? '\0' : text_[p_]; }

    void Blanks() {
        while (!AtEnd() &&
               (text_[p_] == ' ' || text_[p_] == '\t' || text_[p_] == '\n' || text_[p_] == '\r')) {
            ++p_;
        }
    }

    void Expect(char c, std::string_view what) {
        if (Peek() != c) {
            Fail(AtEnd() ? "the text ends where " + std::string(what) + " was expected"
                         : std::string(what) + " was expected");
        }
        ++p_;
    }

    void Value(JsonValue& value, int depth) {
        // The outermost value has depth 0, so depth 200 is still read and 201 is refused. This
        // bounds the recursion here and also that of destroying the tree.
        if (depth > kMaxDepth) {
            Fail("values nest too deeply");
        }
        switch (Peek()) {
        case '{':
            Object(value, depth);
            break;
        case '[':
            Array(value, depth);
            break;
        case '"':
            value.kind_ = JsonValue::Kind::String;
            String(value.text_);
            break;
        case 't':
            Word("true");
            value.kind_ = JsonValue::Kind::True;
            break;
        case 'f':
            Word("false");
            value.kind_ = JsonValue::Kind::False;
            break;
        case 'n':
            Word("null");
            value.kind_ = JsonValue::Kind::Null;
            break;
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                value.kind_ = JsonValue::Kind::Number;
                Number(value.text_);
            } else {
                Fail(AtEnd() ? "the text ends where a value was expected" : "a value was expected");
            }
        }
    }

    void Word(std::string_view word) {
        // Only the prefix is compared: in `trueX` the word is accepted, and the X fails in the
        // caller, which expects a separator or the end.
        if (text_.substr(p_, word.size()) != word) {
            Fail("a value was expected");
        }
        p_ += word.size();
    }

    void Object(JsonValue& value, int depth) {
        value.kind_ = JsonValue::Kind::Object;
        ++p_;
        Blanks();
        if (Peek() == '}') {
            ++p_;
            return;
        }
        for (;;) {
            Blanks();
            // Also refuses a comma before the closing brace: after a comma the loop comes back
            // here and must find another name.
            if (Peek() != '"') {
                Fail("a member name in double quotes was expected");
            }
            String(value.keys_.emplace_back());
            Blanks();
            Expect(':', "\":\"");
            Blanks();
            // The reference to the new item stays valid during the recursion, because deeper calls
            // add only to that item's own vectors, not to this one.
            Value(value.items_.emplace_back(), depth + 1);
            Blanks();
            if (Peek() == ',') {
                ++p_;
                continue;
            }
            Expect('}', "\",\" or \"}\"");
            return;
        }
    }

    void Array(JsonValue& value, int depth) {
        value.kind_ = JsonValue::Kind::Array;
        ++p_;
        Blanks();
        // An empty array is settled before the loop, so in `[1,]` the bracket after the comma
        // reaches Value and is refused.
        if (Peek() == ']') {
            ++p_;
            return;
        }
        for (;;) {
            Blanks();
            Value(value.items_.emplace_back(), depth + 1);
            Blanks();
            if (Peek() == ',') {
                ++p_;
                continue;
            }
            Expect(']', "\",\" or \"]\"");
            return;
        }
    }

    void Number(std::string& out) {
        const std::size_t start = p_;
        const auto digits = [this] {
            const std::size_t from = p_;
            while (!AtEnd() && text_[p_] >= '0' && text_[p_] <= '9') {
                ++p_;
            }
            return p_ != from;
        };
        if (Peek() == '-') {
            ++p_;
        }
        // A leading zero stands alone: `01` ends as the number 0, and the 1 then fails in the
        // caller.
        if (Peek() == '0') {
            ++p_;
        } else if (!digits()) {
            Fail("a digit was expected");
        }
        if (Peek() == '.') {
            ++p_;
            if (!digits()) {
                Fail("a digit was expected");
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++p_;
            if (Peek() == '+' || Peek() == '-') {
                ++p_;
            }
            if (!digits()) {
                Fail("a digit was expected");
            }
        }
        // The number is kept as written and never converted, so neither its size nor its precision
        // can be lost.
        out.assign(text_.substr(start, p_ - start));
    }

    // Takes four digits, the highest first: `00e9` runs through 0, 0, 0xE to 0xE9. At a wrong
    // character the cursor stays on it, so the message points there.
    std::uint32_t Hex4() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = std::uint32_t(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = std::uint32_t(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = std::uint32_t(c - 'A' + 10);
            } else {
                Fail("four hexadecimal digits were expected after \"\\u\"");
            }
            value = value << 4 | digit;
            ++p_;
        }
        return value;
    }

    void String(std::string& out) {
        const std::size_t open = p_++;
        for (;;) {
            if (AtEnd()) {
                // Reports the opening quote instead of the end of the text, which may be many
                // lines further on.
                p_ = open;
                Fail("the string that starts here has no closing quote");
            }
            const char c = text_[p_];
            if (c == '"') {
                ++p_;
                return;
            }
            // The cast matters where char is signed: bytes of UTF-8 characters from 0x80 up would
            // be negative and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("a control character inside a string (it must be written as an escape)");
            }
            if (c != '\\') {
                out += c;
                ++p_;
                continue;
            }
            ++p_;
            const char e = Peek();
            // At the end of the text this steps one past it; the default case takes two steps
            // back, so the fault is reported at the backslash there too.
            ++p_;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = Hex4();
                if (code >= 0xD800 && code <= 0xDBFF && text_.substr(p_, 2) == "\\u") {
                    const std::size_t back = p_;
                    p_ += 2;
                    const std::uint32_t low = Hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        p_ = back;
                    }
                }
                // A lone half of a surrogate pair is no character.
                AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
                break;
            }
            default:
                p_ -= 2;
                Fail("an unknown escape in a string");
            }
        }
    }

    std::string_view text_;
    const std::string& name_;
    std::size_t p_ = 0;
};

JsonValue ParseJson(std::string_view text, const std::string& name) {
    // The parser lasts only for this expression; the result owns its texts and keys and does not
    // refer to `text`.
    return JsonParser(text, name).Document();
}

} // namespace exchange::detail
