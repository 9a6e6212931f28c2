#include "xml/reader.h"

#include "base/text.h"
#include "base/wipe.h"
#include "xml/detail/access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

using xml::detail::NodeAccess;

namespace {

// Byte classes. Bytes from 0x80 up belong to none.
enum : std::uint8_t {
    kBlank = 1,
    kNameStart = 2,
    kNameChar = 4,
    kEncodingStart = 8,
    kEncodingChar = 16,
    kPubid = 32,
    kHexDigit = 64,
    kDigit = 128,
};

// Adds `flags` to the class of each byte of `bytes`.
constexpr void Mark(std::array<std::uint8_t, 256>& c, std::string_view bytes, unsigned flags) {
    for (const char b : bytes) {
        c[static_cast<unsigned char>(b)] |= static_cast<std::uint8_t>(flags);
    }
}

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> c{};
    Mark(c, "\x09\x0A\x0D\x1A\x20", kBlank);
    for (std::size_t b = 0; b < c.size(); ++b) {
        const bool upper = b >= 'A' && b <= 'Z';
        const bool lower = b >= 'a' && b <= 'z';
        const bool digit = b >= '0' && b <= '9';
        if (upper || lower) {
            c[b] |= kNameStart | kNameChar | kEncodingStart | kEncodingChar | kPubid;
        }
        if (digit) {
            c[b] |= kNameChar | kEncodingChar | kPubid | kDigit | kHexDigit;
        }
        if ((b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f')) {
            c[b] |= kHexDigit;
        }
    }
    Mark(c, "_:", kNameStart | kNameChar);
    Mark(c, "-.", kNameChar);
    Mark(c, "_-.", kEncodingChar);
    Mark(c, "\x20\x0D\x0A-'()+,./:=?;!*#@$_%", kPubid);
    return c;
}

constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

// Character data runs: 0 an ordinary byte, 1 a blank, 2 the end of the run.
constexpr std::array<std::uint8_t, 256> MakeTextClasses() {
    std::array<std::uint8_t, 256> c{};
    for (std::size_t b = 0; b < c.size(); ++b) {
        c[b] = (kClass[b] & kBlank) ? 1 : 0;
    }
    c['<'] = c['&'] = c[0] = 2;
    return c;
}

constexpr std::array<std::uint8_t, 256> kTextClass = MakeTextClasses();

// Attribute values: bit 1 ends a double-quoted value, bit 2 a single-quoted one.
constexpr std::array<std::uint8_t, 256> MakeAttributeStops() {
    std::array<std::uint8_t, 256> c{};
    c['"'] = 1;
    c['\''] = 2;
    c['&'] = c[0] = 3;
    return c;
}

constexpr std::array<std::uint8_t, 256> kAttributeStop = MakeAttributeStops();

inline std::uint8_t ClassOf(char c) noexcept {
    return kClass[static_cast<unsigned char>(c)];
}

bool IsQuote(char c) noexcept {
    return c == '"' || c == '\'';
}

bool PredefinedCharacter(std::string_view name, char& c) noexcept {
    if (name == "amp") {
        c = '&';
    } else if (name == "apos") {
        c = '\'';
    } else if (name == "gt") {
        c = '>';
    } else if (name == "lt") {
        c = '<';
    } else if (name == "quot") {
        c = '"';
    } else {
        return false;
    }
    return true;
}

// Deeper documents are refused: no data file needs more than a handful of levels, and the
// writer's indentation grows with the square of the depth.
constexpr std::size_t kMaxDepth = 1000;

// Bytes that may be read behind the NUL of an input the reader owns: values are views into
// it, and scans go in blocks.
constexpr std::size_t kInputSlack = xml::detail::kValueReadSlack;

// The first `literal` (two or three bytes) from `p` on, or the NUL at the end. A loop of its
// own: the string functions look at the whole rest of the input first where a sanitizer
// watches them, and a text of many comments or sections must stay linear there too.
const char* FindLiteral(const char* p, std::string_view literal) noexcept {
    const char first = literal[0];
    for (; *p != 0; ++p) {
        if (*p == first && p[1] == literal[1] && (literal.size() < 3 || p[2] == literal[2])) {
            break;
        }
    }
    return p;
}

// The first double quote (or apostrophe), "&" or control byte (NUL, and the tab, line feed
// and carriage return the writer escapes in a value) from `p` on, sixteen bytes per step; the
// input must be readable sixteen bytes behind its NUL.
#if defined(__SSE2__)
const char* ScanAttributeValue(const char* p, char quote) noexcept {
    const __m128i q = _mm_set1_epi8(quote);
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (;; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, control), block);
        const unsigned stops = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, q), _mm_cmpeq_epi8(block, amp)), low)));
        if (stops != 0) {
            return p + std::countr_zero(stops);
        }
    }
}
#else
const char* ScanAttributeValue(const char* p, char quote) noexcept {
    while (*p != quote && *p != '&' && static_cast<unsigned char>(*p) >= 0x20) {
        ++p;
    }
    return p;
}
#endif

// After "&#": the character of a character reference, its digits consumed (not the ";").
// References to the characters one byte holds in every code page (tab, line feed, carriage
// return and the ASCII range) give that byte; they are how a line break stays one in a value.
// Any other gives 0, and nothing, as before.
char CharacterReference(const char*& p) noexcept {
    const bool hex = *p == 'x';
    if (hex) {
        ++p;
    }
    const std::uint8_t digits = hex ? kHexDigit : kDigit;
    std::uint32_t code = 0;
    bool big = false;
    for (; ClassOf(*p) & digits; ++p) {
        const char c = *p;
        const std::uint32_t d = c <= '9'   ? std::uint32_t(c - '0')
                                : c <= 'F' ? std::uint32_t(c - 'A' + 10)
                                           : std::uint32_t(c - 'a' + 10);
        big = big || code > 0x10FFFF;
        code = code * (hex ? 16 : 10) + d;
    }
    if (big || !(code == 0x09 || code == 0x0A || code == 0x0D || (code >= 0x20 && code < 0x80))) {
        return 0;
    }
    return static_cast<char>(code);
}

// The grammar of the reader, over one NUL-terminated text. Nesting is followed with the tree's
// parent links rather than the call stack, so that no input can exhaust the stack.
class Parser {
public:
    // `owned` says that the document keeps the text, with kInputSlack bytes behind its NUL.
    Parser(TXMLReader& reader, const char* text, TXMLReaderDocument* doc, bool owned)
        : reader_(reader), start_(text), p_(text), doc_(doc),
          resolve_inline_(typeid(reader) == typeid(TXMLReader)), views_(owned && resolve_inline_) {}

    void Document() {
        if (TryLiteral("<?xml")) {
            XMLDeclaration();
        }
        Misc();
        if (TryLiteral("<!DOCTYPE")) {
            DocumentTypeDeclaration();
            Misc();
        }
        if (!Element()) {
            Fail(XMLErrorKind::ExpectedElement, "Expected element");
        }
        Misc();
        if (*p_ != 0) {
            Fail(XMLErrorKind::TextAfterDocument, "Text after end of document element found");
        }
    }

private:
    // ---- failures

    [[noreturn]] void Fail(XMLErrorKind kind, std::string_view description) const {
        std::int64_t line = 1;
        const char* line_start = start_;
        for (const char* q = start_; q < p_; ++q) {
            if (*q == '\n') {
                ++line;
                line_start = q + 1;
            }
        }
        const std::int64_t position = std::int64_t(p_ - line_start) + 1;
        throw EXMLReadError("In " + reader_.FileName() + " (line " + IntToStr(line) + " pos " +
                                IntToStr(position) + "): " + std::string(description),
                            kind, line, position);
    }

    // ---- primitives

    bool TryLiteral(std::string_view literal) noexcept {
        if (*p_ == 0) {
            return false;
        }
        // The text's NUL mismatches every literal byte, so this never reads past the end.
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (p_[i] != literal[i]) {
                return false;
            }
        }
        p_ += literal.size();
        return true;
    }

    void NeedLiteral(std::string_view literal) {
        if (TryLiteral(literal)) {
            return;
        }
        std::size_t n = 0;
        while (n < literal.size() && p_[n] != 0) {
            ++n;
        }
        Fail(XMLErrorKind::ExpectedLiteral,
             "Expected \"" + std::string(literal) + "\", found \"" + std::string(p_, n) + "\"");
    }

    bool SkipBlanks() noexcept {
        const char* s = p_;
        while (ClassOf(*p_) & kBlank) {
            ++p_;
        }
        return p_ != s;
    }

    void NeedBlanks() {
        if (!SkipBlanks()) {
            Fail(XMLErrorKind::ExpectedWhitespace, "Expected whitespace");
        }
    }

    bool ReadName(std::string_view& name) noexcept {
        if (!(ClassOf(*p_) & kNameStart)) {
            return false;
        }
        const char* s = p_++;
        while (ClassOf(*p_) & kNameChar) {
            ++p_;
        }
        name = std::string_view(s, std::size_t(p_ - s));
        return true;
    }

    std::string_view NeedName() {
        std::string_view name;
        if (!ReadName(name)) {
            Fail(XMLErrorKind::ExpectedName, "Expected letter, \"_\" or \":\" for name, found \"" +
                                                 std::string(p_, *p_ != 0 ? 1 : 0) + "\"");
        }
        return name;
    }

    bool Equals() noexcept {
        const char* saved = p_;
        SkipBlanks();
        if (*p_ == '=') {
            ++p_;
            SkipBlanks();
            return true;
        }
        p_ = saved;
        return false;
    }

    void NeedEquals() {
        if (!Equals()) {
            Fail(XMLErrorKind::ExpectedEquals, "Expected \"=\"");
        }
    }

    const std::string* Intern(std::string_view name) { return NodeAccess::Intern(doc_, name); }

    // Names in a data file come in the same order again and again: after a given name (an
    // element's parent's or an attribute's element's, or the attribute's before), the name
    // that came the last time is tried first.
    struct NameHint {
        const std::string* after = nullptr;
        xml::detail::NameTable::Name next{};
    };
    using NameHints = std::array<NameHint, 64>;

    // The name at the cursor when it is exactly `name` (short, in an input the reader owns);
    // false with nothing consumed otherwise.
    bool TryName(const std::string& name) noexcept {
        const std::size_t n = name.size();
        // Sixteen bytes lie behind the end of the input, so the comparison stays in it.
        if (!views_ || n > 16 || !xml::detail::SameShortBytes(p_, name.data(), n) ||
            (ClassOf(p_[n]) & kNameChar)) {
            return false;
        }
        p_ += n;
        return true;
    }

    // NeedName, interned, trying the hint first.
    xml::detail::NameTable::Name HintedName(NameHints& hints, const std::string* after) {
        NameHint& hint = hints[(reinterpret_cast<std::uintptr_t>(after) >> 4) % hints.size()];
        if (hint.after == after && TryName(*hint.next.text)) {
            return hint.next;
        }
        const xml::detail::NameTable::Name name = NodeAccess::InternName(doc_, NeedName());
        hint.after = after;
        hint.next = name;
        return name;
    }

    // ---- building the tree

    // With the reader's own resolution of the predefined entities, the parse gives its result
    // at once: a reference joins the text before it, or else the text after it, as the
    // resolution would merge them afterwards. `join_next_` says that the owner's last child is
    // such a text and the next run of text belongs to it. A reader that resolves otherwise gets
    // the references as nodes and its own resolution.
    void AddText(TDOMNode* owner, std::string_view text) {
        if (join_next_) {
            NodeAccess::AppendValue(NodeAccess::Last(owner), text);
        } else {
            NodeAccess::LinkLast(owner, NewText(text));
        }
        join_next_ = false;
    }
    // Values stay in the input when the document keeps it.
    TDOMText* NewText(std::string_view text) {
        return views_ ? NodeAccess::NewViewText(doc_, text) : NodeAccess::NewText(doc_, text);
    }
    xml::detail::Value NewValue(std::string_view text) {
        if (text.size() > 0xFFFFFFFFu) {
            NodeAccess::TooLong();
        }
        return views_ ? NodeAccess::ViewOf(text) : NodeAccess::CopyOf(doc_, text);
    }
    template <class T>
    T* NewCharacterData(std::string_view text) {
        T* node = NodeAccess::New<T>(doc_);
        NodeAccess::PutValue(node, NewValue(text));
        return node;
    }
    void AddNode(TDOMNode* owner, TDOMNode* node) noexcept {
        NodeAccess::LinkLast(owner, node);
        join_next_ = false;
    }
    void JoinCharacter(TDOMNode* owner, char c) {
        TDOMNode* last = NodeAccess::Last(owner);
        if (last != nullptr && last->NodeType() == TEXT_NODE) {
            NodeAccess::AppendValue(last, std::string_view(&c, 1));
        } else {
            NodeAccess::LinkLast(owner, NodeAccess::NewText(doc_, std::string_view(&c, 1)));
        }
        join_next_ = true;
    }
    void Resolve(TDOMNode* node) {
        if (!resolve_inline_) {
            reader_.ResolvePredefinedEntities(node);
        }
    }

    // ---- prolog and misc

    void XMLDeclaration() {
        SkipBlanks();
        NeedLiteral("version");
        Equals();
        char quote = *p_;
        if (!IsQuote(quote)) {
            Fail(XMLErrorKind::ExpectedQuote, "Expected single or double quotation mark");
        }
        ++p_;
        const char* s = p_;
        while (ClassOf(*p_) & kNameChar) {
            ++p_;
        }
        doc_->SetXMLVersion(std::string_view(s, std::size_t(p_ - s)));
        NeedLiteral(std::string_view(&quote, 1));

        SkipBlanks();
        if (TryLiteral("encoding")) {
            NeedEquals();
            quote = *p_;
            if (IsQuote(quote)) {
                ++p_;
                if (!(ClassOf(*p_) & kEncodingStart)) {
                    Fail(XMLErrorKind::ExpectedEncodingName, "Expected character (A-Z, a-z)");
                }
                ++p_;
                while (ClassOf(*p_) & kEncodingChar) {
                    ++p_;
                }
                NeedLiteral(std::string_view(&quote, 1));
            }
        }

        SkipBlanks();
        if (TryLiteral("standalone")) {
            NeedEquals();
            if (*p_ == '\'') {
                ++p_;
                if (!TryLiteral("yes'") && !TryLiteral("no'")) {
                    Fail(XMLErrorKind::ExpectedYesOrNo, "Expected 'yes' or 'no'");
                }
            } else if (*p_ == '"') {
                ++p_;
                if (!TryLiteral("yes\"") && !TryLiteral("no\"")) {
                    Fail(XMLErrorKind::ExpectedYesOrNo, "Expected \"yes\" or \"no\"");
                }
            }
        }
        SkipBlanks();
        NeedLiteral("?>");
    }

    void Misc() {
        SkipBlanks();
        while (TryComment(doc_) || TryProcessingInstruction()) {
            SkipBlanks();
        }
    }

    bool TryComment(TDOMNode* owner) {
        if (!TryLiteral("<!--")) {
            return false;
        }
        const char* end = FindLiteral(p_, "--");
        AddNode(owner, NewCharacterData<TDOMComment>(std::string_view(p_, std::size_t(end - p_))));
        p_ = end;
        NeedLiteral("-->");
        return true;
    }

    bool TryProcessingInstruction() {
        if (!TryLiteral("<?")) {
            return false;
        }
        if ((p_[0] | 0x20) == 'x' && (p_[1] | 0x20) == 'm' && (p_[2] | 0x20) == 'l') {
            Fail(XMLErrorKind::MisplacedDeclaration,
                 "\"<?xml\" processing instruction not allowed here");
        }
        NeedName();
        if (SkipBlanks()) {
            p_ = FindLiteral(p_, "?>");
        }
        NeedLiteral("?>");
        return true;
    }

    // ---- elements

    // The root element and everything in it; false when no element starts here.
    bool Element() {
        bool open = false;
        TDOMElement* root = StartTag(doc_, open);
        if (root == nullptr) {
            return false;
        }
        if (!open) {
            return true;
        }
        TDOMElement* current = root;
        std::size_t depth = 1;
        SkipBlanks();
        for (;;) {
            const char c = *p_;
            if (c == '<') {
                const char next = p_[1];
                if (next == '!') {
                    if (TryLiteral("<![CDATA[")) {
                        CDATASection(current);
                        continue;
                    }
                    if (TryComment(current)) {
                        continue;
                    }
                } else if (next == '?') {
                    TryProcessingInstruction();
                    continue;
                } else if (ClassOf(next) & kNameStart) {
                    if (depth == kMaxDepth) {
                        Fail(XMLErrorKind::NestedTooDeep,
                             "Elements nested more than 1000 levels deep");
                    }
                    const char* begin = p_;
                    TDOMElement* child = StartTag(current, open);
                    if (current == root) {
                        OpenedPart(child, begin, open);
                    }
                    if (open) {
                        current = child;
                        ++depth;
                        SkipBlanks();
                    }
                    continue;
                }
            } else if (c == '&') {
                Reference(current);
                continue;
            } else if (c != 0) {
                CharacterData(current);
                continue;
            }
            NeedLiteral("</");
            if (!TryName(current->NodeName()) && NeedName() != current->NodeName()) {
                Fail(XMLErrorKind::UnmatchedEndTag, "Unmatching element end tag");
            }
            SkipBlanks();
            NeedLiteral(">");
            join_next_ = false;
            Resolve(current);
            if (current == root) {
                return true;
            }
            current = static_cast<TDOMElement*>(current->ParentNode());
            --depth;
            if (current == root && part_ != nullptr) {
                NodeAccess::NoteSpan(doc_, part_, part_begin_, p_);
                part_ = nullptr;
            }
        }
    }

    // A child of the root element began at `begin`: the document learns where its text lies
    // (the part a reader may discard when done with it), once it has ended.
    void OpenedPart(TDOMElement* child, const char* begin, bool open) {
        if (!views_) {
            return;
        }
        if (open) {
            part_ = child;
            part_begin_ = begin;
        } else {
            NodeAccess::NoteSpan(doc_, child, begin, p_);
        }
    }

    // A start tag with its attributes, appended to the owner; none when no "<" and name start
    // here. `open` tells whether content and an end tag follow.
    TDOMElement* StartTag(TDOMNode* owner, bool& open) {
        if (p_[0] != '<' || !(ClassOf(p_[1]) & kNameStart)) {
            return nullptr;
        }
        ++p_;
        TDOMElement* element = NodeAccess::NewElement(
            doc_, HintedName(element_hints_, NodeAccess::NameOf(owner)).text);
        AddNode(owner, element);
        const char* after_name = p_;
        SkipBlanks();
        if (resolve_inline_) {
            PackedAttributes(element, after_name, open);
        } else {
            AttributeNodes(element, open);
            if (!open) {
                Resolve(element);
            }
        }
        return element;
    }

    // True at the end of a start tag, with `open` telling whether content follows.
    bool TagEnd(bool& open) noexcept {
        if (p_[0] == '/' && p_[1] == '>') {
            p_ += 2;
            open = false;
            return true;
        }
        if (p_[0] == '>') {
            ++p_;
            open = true;
            return true;
        }
        return false;
    }

    // A start tag's attributes are told apart by name id: each id records the tag it was last
    // seen in and where, so that a repeated name is found in one step however many there are.
    void NextTag() {
        if (++tag_ == 0) {
            for (Seen& seen : seen_) {
                seen.tag = 0;
            }
            tag_ = 1;
        }
    }
    // The place of the current tag's earlier attribute with this name id; `next`, which is
    // recorded as its place, when there is none.
    std::size_t EarlierAttribute(std::uint32_t id, std::size_t next) {
        if (id >= seen_.size()) {
            seen_.resize(std::max<std::size_t>(std::size_t(id) + 1, seen_.size() * 2));
        }
        Seen& seen = seen_[id];
        if (seen.tag == tag_) {
            return seen.index;
        }
        seen.tag = tag_;
        seen.index = next;
        return next;
    }

    // Attributes gather here and enter the element at once, with the map's rule for a
    // repeated name: the later attribute takes the earlier one's place. An attribute whose
    // value is one text (or nothing) is kept packed; one with other children is made as a
    // node, and then all of the element's are.
    //
    // The text of the attributes, from the end of the element's name to the last attribute's
    // closing quote, is recorded with them when it is exactly what the writer makes of them:
    // one space before each name, no blanks around "=", double quotes, the references in the
    // values exactly the writer's escapes, no name twice.
    void PackedAttributes(TDOMElement* element, const char* after_name, bool& open) {
        NextTag();
        pending_.clear();
        pending_nodes_.clear();
        const std::string* before = NodeAccess::NameOf(element);
        const char* written_end = after_name;
        bool written = true;
        while (!TagEnd(open)) {
            written = written && p_ == written_end + 1 && *written_end == ' ';
            const xml::detail::NameTable::Name name = HintedName(attribute_hints_, before);
            before = name.text;
            written = written && p_[0] == '=' && p_[1] == '"';
            NeedEquals();
            xml::detail::PackedAttribute attr;
            attr.name = name.id;
            bool escapes = false;
            TDOMAttr* node = PackedValue(name.text, attr, escapes);
            written = written && escapes;
            written_end = p_;
            const std::size_t i = EarlierAttribute(name.id, pending_.size());
            if (i == pending_.size()) {
                pending_.push_back(attr);
                if (node != nullptr || !pending_nodes_.empty()) {
                    pending_nodes_.resize(pending_.size());
                    pending_nodes_.back() = node;
                }
                SkipBlanks();
                continue;
            }
            written = false;
            if (i < pending_nodes_.size() && pending_nodes_[i] != nullptr) {
                NodeAccess::Destroy(pending_nodes_[i]);
                pending_nodes_[i] = nullptr;
            } else {
                xml::detail::Value earlier = pending_[i].ToValue();
                NodeAccess::Release(doc_, earlier);
            }
            pending_[i] = attr;
            if (node != nullptr) {
                pending_nodes_.resize(pending_.size());
                pending_nodes_[i] = node;
            }
            SkipBlanks();
        }
        const auto count = std::uint32_t(pending_.size());
        bool packed = true;
        for (TDOMAttr* node : pending_nodes_) {
            packed = packed && node == nullptr;
        }
        if (packed) {
            NodeAccess::SetPacked(element, pending_.data(), count);
            if (written && count != 0) {
                NodeAccess::SetWrittenText(
                    element, std::string_view(after_name, std::size_t(written_end - after_name)));
            }
            return;
        }
        attributes_.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            TDOMAttr* node = pending_nodes_[i];
            if (node == nullptr) {
                node = NodeAccess::MakeAttribute(
                    doc_, &NodeAccess::NameText(doc_, pending_[i].NameId()), pending_[i].ToValue());
                pending_nodes_[i] = node;
            }
            attributes_.push_back(node);
        }
        NodeAccess::AssignAttributes(element, attributes_.data(), count);
    }

    // The value of a packed attribute into `attr`; the attribute as a node when it is no
    // single text. `escapes` tells whether the value's text is exactly the writer's form of it.
    TDOMAttr* PackedValue(const std::string* name, xml::detail::PackedAttribute& attr,
                          bool& escapes) {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            Fail(XMLErrorKind::ExpectedQuote, "Expected quotation marks");
        }
        if (views_) {
            const char* s = p_ + 1;
            const char* e = ScanAttributeValue(s, quote);
            // A line break (or tab) is part of the value as it stands, but not the writer's
            // form of it, which is a reference.
            bool plain = true;
            while (*e != quote && *e != '&' && *e != 0) {
                plain = false;
                e = ScanAttributeValue(e + 1, quote);
            }
            if (*e == quote) {
                if (std::size_t(e - s) > 0xFFFFFFFFu) {
                    NodeAccess::TooLong();
                }
                attr.data = const_cast<char*>(s);
                attr.size = std::uint32_t(e - s);
                p_ = e + 1;
                // Older files hold "<" raw, which the writer now escapes.
                escapes = plain && std::memchr(s, '<', std::size_t(e - s)) == nullptr;
                return nullptr;
            }
            xml::detail::Value value;
            if (*e == '&' && UnescapedValue(s, e, quote, value, escapes)) {
                escapes = escapes && plain;
                attr = NodeAccess::Pack(doc_, attr.name, value);
                return nullptr;
            }
        }
        // References, or the end of the input: the general rule, on a node.
        TDOMAttr* node = NodeAccess::NewAttribute(doc_, name);
        AttributeValue(node);
        TDOMNode* only = NodeAccess::First(node);
        if (only != nullptr && (only->NextSibling() != nullptr || only->NodeType() != TEXT_NODE)) {
            return node;
        }
        if (only != nullptr) {
            attr = NodeAccess::Pack(doc_, attr.name, NodeAccess::TakeValue(only));
        }
        NodeAccess::Destroy(node);
        return nullptr;
    }

    // A value from `s` whose first reference is at `amp`, when its references are to the five
    // predefined entities or characters and it comes to one text: the bytes as the parse and
    // the resolution would join them. False, with nothing consumed, for anything else (other
    // entities, texts that stay apart, errors), which the general rule then reads.
    // `escapes` tells whether every reference is one the writer makes ("&amp;", "&quot;" or
    // "&lt;") and no "<" stands raw.
    bool UnescapedValue(const char* s, const char* amp, char quote, xml::detail::Value& value,
                        bool& escapes) {
        // The closing quote, in blocks; a line break on the way is not the writer's form.
        const char* end = amp;
        bool control = false;
        for (;;) {
            end = ScanAttributeValue(end + 1, quote);
            if (*end == quote || *end == 0) {
                break;
            }
            control |= *end != '&';
        }
        escapes = !control;
        if (*end == 0 || std::size_t(end - s) > 0xFFFFFFFFu) {
            return false;
        }
        if (std::memchr(s, '<', std::size_t(end - s)) != nullptr) {
            escapes = false;
        }
        xml::detail::Value v = NodeAccess::NewValueRoom(doc_, std::uint32_t(end - s));
        char* out = v.data;
        bool text = false;
        bool join = false;
        const char* p = s;
        const char* e = amp;
        for (;;) {
            if (e != p) {
                // Two texts with only a character reference between them stay two.
                if (text && !join) {
                    NodeAccess::Release(doc_, v);
                    return false;
                }
                std::memcpy(out, p, std::size_t(e - p));
                out += e - p;
                text = true;
                join = false;
            }
            if (e == end) {
                break;
            }
            p = e + 1;
            if (*p == '#') {
                ++p;
                const char c = CharacterReference(p);
                if (*p != ';') {
                    NodeAccess::Release(doc_, v);
                    return false;
                }
                ++p;
                escapes = false;
                if (c != 0) {
                    *out++ = c;
                    text = true;
                    join = true;
                }
            } else {
                const char c = PredefinedReference(p);
                if (c == 0) {
                    NodeAccess::Release(doc_, v);
                    return false;
                }
                escapes = escapes && (c == '&' || c == '"' || c == '<');
                *out++ = c;
                text = true;
                join = true;
            }
            e = p;
            while (e != end && *e != '&') {
                ++e;
            }
        }
        v.size = std::uint32_t(out - v.data);
        if (v.size == 0) {
            NodeAccess::Release(doc_, v);
        }
        value = v;
        p_ = end + 1;
        return true;
    }

    // After "&": the character of a reference to a predefined entity, its ";" consumed; 0,
    // with nothing consumed, for any other reference.
    static char PredefinedReference(const char*& p) noexcept {
        // The NUL ends every comparison before the end of the input.
        char c = 0;
        std::size_t n = 0;
        switch (p[0]) {
        case 'a':
            if (p[1] == 'm' && p[2] == 'p' && p[3] == ';') {
                c = '&', n = 4;
            } else if (p[1] == 'p' && p[2] == 'o' && p[3] == 's' && p[4] == ';') {
                c = '\'', n = 5;
            }
            break;
        case 'q':
            if (p[1] == 'u' && p[2] == 'o' && p[3] == 't' && p[4] == ';') {
                c = '"', n = 5;
            }
            break;
        case 'l':
            if (p[1] == 't' && p[2] == ';') {
                c = '<', n = 3;
            }
            break;
        case 'g':
            if (p[1] == 't' && p[2] == ';') {
                c = '>', n = 3;
            }
            break;
        default:
            break;
        }
        p += n;
        return c;
    }

    // Attributes as nodes, for a reader with a resolution of its own.
    void AttributeNodes(TDOMElement* element, bool& open) {
        NextTag();
        attributes_.clear();
        while (!TagEnd(open)) {
            const xml::detail::NameTable::Name attr_name = NodeAccess::InternName(doc_, NeedName());
            TDOMAttr* attr = NodeAccess::NewAttribute(doc_, attr_name.text);
            const std::size_t earlier = EarlierAttribute(attr_name.id, attributes_.size());
            if (earlier < attributes_.size()) {
                NodeAccess::Destroy(attributes_[earlier]);
                attributes_[earlier] = attr;
            } else {
                attributes_.push_back(attr);
            }
            NeedEquals();
            AttributeValue(attr);
            SkipBlanks();
        }
        NodeAccess::AssignAttributes(element, attributes_.data(),
                                     std::uint32_t(attributes_.size()));
    }

    void AttributeValue(TDOMAttr* attr) {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            Fail(XMLErrorKind::ExpectedQuote, "Expected quotation marks");
        }
        ++p_;
        const std::uint8_t stop = quote == '"' ? 1 : 2;
        const char* run = p_;
        for (;;) {
            while (!(kAttributeStop[static_cast<unsigned char>(*p_)] & stop)) {
                ++p_;
            }
            if (*p_ == 0) {
                Fail(XMLErrorKind::UnexpectedEnd, "Unexpected end of input in attribute value");
            }
            if (p_ != run) {
                AddText(attr, std::string_view(run, std::size_t(p_ - run)));
            }
            if (*p_ == quote) {
                ++p_;
                break;
            }
            Reference(attr);
            run = p_;
        }
        join_next_ = false;
        Resolve(attr);
    }

    void CharacterData(TDOMNode* owner) {
        const char* s = p_;
        bool content = false;
        for (;;) {
            const std::uint8_t k = kTextClass[static_cast<unsigned char>(*p_)];
            if (k == 2) {
                break;
            }
            content |= k == 0;
            ++p_;
        }
        if (content) {
            AddText(owner, std::string_view(s, std::size_t(p_ - s)));
        }
    }

    void CDATASection(TDOMNode* owner) {
        const char* end = FindLiteral(p_, "]]>");
        if (*end == 0) {
            p_ = end;
            Fail(XMLErrorKind::UnexpectedEnd, "Unexpected end of input in CDATA section");
        }
        AddNode(owner,
                NewCharacterData<TDOMCDATASection>(std::string_view(p_, std::size_t(end - p_))));
        p_ = end + 3;
    }

    // At "&". A character reference gives its character where CharacterReference has one,
    // joined to the text around it, else nothing; an entity reference becomes a node of the
    // owner, when there is one.
    void Reference(TDOMNode* owner) {
        ++p_;
        if (*p_ == '#') {
            ++p_;
            const char c = CharacterReference(p_);
            if (c != 0 && owner != nullptr && *p_ == ';') {
                JoinCharacter(owner, c);
            }
        } else {
            const std::string_view name = NeedName();
            char c = 0;
            if (owner == nullptr) {
            } else if (resolve_inline_ && PredefinedCharacter(name, c)) {
                JoinCharacter(owner, c);
            } else {
                AddNode(owner, NodeAccess::New<TDOMEntityReference>(doc_, Intern(name)));
            }
        }
        NeedLiteral(";");
    }

    // ---- document type declaration: checked for form, then dropped

    void DocumentTypeDeclaration() {
        SkipBlanks();
        auto* doctype = NodeAccess::New<TXMLReaderDocumentType>(doc_, Intern(NeedName()));
        doc_->SetDocType(doctype);
        AddNode(doc_, doctype);
        SkipBlanks();
        if (TryLiteral("[")) {
            InternalSubset();
            SkipBlanks();
            NeedLiteral(">");
        } else if (!TryLiteral(">")) {
            ExternalID(false);
            SkipBlanks();
            if (TryLiteral("[")) {
                InternalSubset();
                SkipBlanks();
            }
            NeedLiteral(">");
        }
    }

    // "SYSTEM" or "PUBLIC" with its literals; false when neither keyword is here. A notation's
    // public identifier may stand alone.
    bool ExternalID(bool notation) {
        std::string_view public_id;
        std::string_view system_id;
        if (TryLiteral("SYSTEM")) {
            NeedBlanks();
            system_id = SystemLiteral();
        } else if (TryLiteral("PUBLIC")) {
            NeedBlanks();
            public_id = PublicLiteral();
            if (notation) {
                if (SkipBlanks()) {
                    system_id = SystemLiteral();
                }
            } else {
                NeedBlanks();
                system_id = SystemLiteral();
            }
        } else {
            return false;
        }
        TDOMDocumentType* doctype = doc_->DocType();
        if (doctype != nullptr && doctype->NodeName() == "html") {
            TDOMEntity* entity = doc_->CreateEntity("xhtml");
            entity->SetPublicID(public_id);
            entity->SetSystemID(system_id);
            doctype->NewEntities()->Add(entity);
        }
        return true;
    }

    std::string_view SystemLiteral() {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            return {};
        }
        const char* s = ++p_;
        while (*p_ != 0 && *p_ != quote) {
            ++p_;
        }
        const std::string_view literal(s, std::size_t(p_ - s));
        NeedLiteral(std::string_view(&quote, 1));
        return literal;
    }

    std::string_view PublicLiteral() {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            Fail(XMLErrorKind::ExpectedQuote, "Expected quotation marks");
        }
        const char* s = ++p_;
        while ((ClassOf(*p_) & kPubid) && *p_ != quote) {
            ++p_;
        }
        const std::string_view literal(s, std::size_t(p_ - s));
        NeedLiteral(std::string_view(&quote, 1));
        return literal;
    }

    void InternalSubset() {
        SkipBlanks();
        for (;;) {
            if (TryLiteral("<!ELEMENT")) {
                ElementDeclaration();
            } else if (TryLiteral("<!ATTLIST")) {
                AttributeListDeclaration();
            } else if (TryLiteral("<!ENTITY")) {
                EntityDeclaration();
            } else if (TryLiteral("<!NOTATION")) {
                NotationDeclaration();
            } else if (TryProcessingInstruction() || TryComment(doc_) || SkipBlanks()) {
            } else if (*p_ == '%') {
                ++p_;
                NeedName();
                NeedLiteral(";");
            } else {
                break;
            }
            SkipBlanks();
        }
        NeedLiteral("]");
    }

    void Suffix() noexcept {
        if (!TryLiteral("?") && !TryLiteral("*")) {
            TryLiteral("+");
        }
    }

    void ElementDeclaration() {
        NeedBlanks();
        NeedName();
        NeedBlanks();
        if (TryLiteral("EMPTY") || TryLiteral("ANY")) {
        } else if (TryLiteral("(")) {
            SkipBlanks();
            if (TryLiteral("#PCDATA")) {
                SkipBlanks();
                if (!TryLiteral(")")) {
                    do {
                        NeedLiteral("|");
                        SkipBlanks();
                        NeedName();
                    } while (!TryLiteral(")*"));
                }
            } else {
                ChoiceOrSequence();
                Suffix();
            }
        } else {
            // "contentspec" is the XML grammar's name for an element's content model.
            Fail(XMLErrorKind::InvalidContentModel, "Invalid content sp"
                                                    "ecification");
        }
        SkipBlanks();
        NeedLiteral(">");
    }

    // A content group, entered after its "(", nested groups included. The separator of each
    // open group is kept on a stack of our own: groups may nest as deep as the input likes.
    void ChoiceOrSequence() {
        std::vector<char> separators(1, 0);
        SkipBlanks();
        for (;;) {
            if (TryLiteral("(")) {
                separators.push_back(0);
                SkipBlanks();
                continue;
            }
            NeedName();
            Suffix();
            for (;;) {
                // Only a group's first particle may be followed by blanks.
                if (separators.back() == 0) {
                    SkipBlanks();
                }
                if (!TryLiteral(")")) {
                    break;
                }
                separators.pop_back();
                if (separators.empty()) {
                    return;
                }
                Suffix();
            }
            char& separator = separators.back();
            if (separator == 0) {
                if (TryLiteral("|")) {
                    separator = '|';
                } else if (TryLiteral(",")) {
                    separator = ',';
                } else {
                    Fail(XMLErrorKind::ExpectedSeparator, "Expected \"|\" or \",\"");
                }
            } else {
                NeedLiteral(std::string_view(&separator, 1));
            }
            SkipBlanks();
        }
    }

    void NameCharacters() noexcept {
        while (ClassOf(*p_) & kNameChar) {
            ++p_;
        }
    }

    void AttributeListDeclaration() {
        NeedBlanks();
        NeedName();
        SkipBlanks();
        while (!TryLiteral(">")) {
            const std::string* name = Intern(NeedName());
            NeedBlanks();
            if (TryLiteral("NOTATION")) {
                NeedBlanks();
                NeedLiteral("(");
                SkipBlanks();
                NeedName();
                SkipBlanks();
                while (!TryLiteral(")")) {
                    NeedLiteral("|");
                    SkipBlanks();
                    NeedName();
                    SkipBlanks();
                }
            } else if (TryLiteral("(")) {
                SkipBlanks();
                NameCharacters();
                SkipBlanks();
                while (!TryLiteral(")")) {
                    NeedLiteral("|");
                    SkipBlanks();
                    NameCharacters();
                    SkipBlanks();
                }
            } else if (!(TryLiteral("CDATA") || TryLiteral("IDREFS") || TryLiteral("IDREF") ||
                         TryLiteral("ID") || TryLiteral("ENTITIES") || TryLiteral("ENTITY") ||
                         TryLiteral("NMTOKENS") || TryLiteral("NMTOKEN"))) {
                Fail(XMLErrorKind::InvalidAttributeType, "Invalid tokenized type");
            }
            NeedBlanks();
            if (!TryLiteral("#REQUIRED") && !TryLiteral("#IMPLIED")) {
                if (TryLiteral("#FIXED")) {
                    SkipBlanks();
                }
                TDOMAttr* value = NodeAccess::NewAttribute(doc_, name);
                AttributeValue(value);
                NodeAccess::Destroy(value);
            }
            SkipBlanks();
        }
    }

    void EntityDeclaration() {
        NeedBlanks();
        if (TryLiteral("%")) {
            NeedBlanks();
            NeedName();
            NeedBlanks();
            if (!EntityValue() && !ExternalID(false)) {
                Fail(XMLErrorKind::ExpectedEntityValue, "Expected entity value or external ID");
            }
        } else {
            NeedName();
            NeedBlanks();
            if (!EntityValue()) {
                if (!ExternalID(false)) {
                    Fail(XMLErrorKind::ExpectedExternalID, "Expected external ID");
                }
                NeedBlanks();
                NeedLiteral("NDATA");
                NeedBlanks();
                NeedName();
            }
        }
        SkipBlanks();
        NeedLiteral(">");
    }

    // A quoted entity value: its references are checked for form, nothing is kept.
    bool EntityValue() {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            return false;
        }
        ++p_;
        for (;;) {
            const char c = *p_;
            if (c == quote) {
                ++p_;
                return true;
            }
            if (c == 0) {
                Fail(XMLErrorKind::UnexpectedEnd, "Unexpected end of input in entity value");
            }
            if (c == '%') {
                ++p_;
                NeedName();
                NeedLiteral(";");
            } else if (c == '&') {
                Reference(nullptr);
            } else {
                ++p_;
            }
        }
    }

    void NotationDeclaration() {
        NeedBlanks();
        NeedName();
        NeedBlanks();
        if (!ExternalID(true)) {
            Fail(XMLErrorKind::ExpectedExternalID, "Expected external or public ID");
        }
        SkipBlanks();
        NeedLiteral(">");
    }

    TXMLReader& reader_;
    const char* start_;
    const char* p_;
    TXMLReaderDocument* doc_;
    const bool resolve_inline_;
    const bool views_;
    bool join_next_ = false;
    TDOMElement* part_ = nullptr; // the open child of the root element, and where it began
    const char* part_begin_ = nullptr;
    std::vector<TDOMNode*> attributes_;
    // A start tag's attributes; as nodes, those that are no single text (none, mostly).
    std::vector<xml::detail::PackedAttribute> pending_;
    std::vector<TDOMAttr*> pending_nodes_;
    NameHints element_hints_{};
    NameHints attribute_hints_{};
    struct Seen {
        std::uint32_t tag = 0;
        std::size_t index = 0;
    };
    std::vector<Seen> seen_;
    std::uint32_t tag_ = 0;
};

} // namespace

TXMLReader::TXMLReader(const char* text, std::string fileName)
    : buffer_(text), file_name_(std::move(fileName)) {}

TXMLReader::~TXMLReader() = default;

std::unique_ptr<TXMLReaderDocument> TXMLReader::ProcessXML() {
    auto doc = std::make_unique<TXMLReaderDocument>();
    const bool owned = input_ != nullptr && input_->Data() == buffer_ && buffer_ != nullptr;
    if (owned) {
        NodeAccess::AdoptInput(doc.get(), std::move(*input_));
    }
    NodeAccess::WipeViews(doc.get(), false);
    Parser(*this, buffer_, doc.get(), owned).Document();
    NodeAccess::WipeViews(doc.get(), true);
    return doc;
}

void TXMLReader::ResolvePredefinedEntities(TDOMNode* node) {
    TDOMNode* child = node->FirstChild();
    while (child != nullptr) {
        char c = 0;
        if (child->NodeType() != ENTITY_REFERENCE_NODE ||
            !PredefinedCharacter(child->NodeName(), c)) {
            child = child->NextSibling();
            continue;
        }
        const std::string_view text(&c, 1);
        TDOMNode* previous = child->PreviousSibling();
        TDOMNode* next = child->NextSibling();
        if (previous != nullptr && previous->NodeType() == TEXT_NODE) {
            auto* merged = static_cast<TDOMText*>(previous);
            merged->AppendData(text);
            node->RemoveChild(child);
            if (next != nullptr && next->NodeType() == TEXT_NODE) {
                merged->AppendData(NodeAccess::ValueOf(next));
                child = next->NextSibling();
                node->RemoveChild(next);
            } else {
                child = next;
            }
        } else if (next != nullptr && next->NodeType() == TEXT_NODE) {
            static_cast<TDOMText*>(next)->InsertData(0, text);
            node->RemoveChild(child);
            child = next;
        } else {
            TDOMText* replacement = node->OwnerDocument()->CreateTextNode(text);
            node->ReplaceChild(replacement, child);
            child = replacement->NextSibling();
        }
    }
}

std::unique_ptr<TXMLDocument> ReadXMLStream(TStream& stream) {
    const std::int64_t size = stream.Size() - stream.Position();
    if (size <= 0) {
        return nullptr;
    }
    // Wiped when released: it may be the deciphered text of a data file.
    xml::detail::WipedBuffer input(std::size_t(size) + 1 + kInputSlack);
    stream.ReadBuffer(input.Data(), size);
    std::memset(input.Data() + size, 0, 1 + kInputSlack);
    TXMLReader reader(input.Data(), "<Stream>");
    reader.input_ = std::make_unique<xml::detail::WipedBuffer>(std::move(input));
    return reader.ProcessXML();
}
