#pragma once

// The exchange library's own: a small JSON reader (RFC 8259) for the exports of peers. The
// whole text becomes a tree of values; strings are UTF-8 and are wiped when the tree goes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange::detail {

class JsonValue {
public:
    enum class Kind : std::uint8_t { Null, False, True, Number, String, Array, Object };

    JsonValue() = default;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    Kind kind() const { return kind_; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsString() const { return kind_ == Kind::String; }
    // A string's text, a number's as written, "true" or "false"; empty for the others.
    std::string_view Text() const;
    // An object's member of that name (the first, when it repeats), or null.
    const JsonValue* Find(std::string_view key) const;
    // An array's items, an object's values.
    const std::vector<JsonValue>& Items() const { return items_; }
    const std::vector<std::string>& Keys() const { return keys_; }

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    std::string text_;
    std::vector<JsonValue> items_;
    std::vector<std::string> keys_; // of an object, one for each item
};

// Parses the whole text. Raises EImportError with the line and position of the first fault,
// `name` naming the text.
JsonValue ParseJson(std::string_view text, const std::string& name);

} // namespace exchange::detail
