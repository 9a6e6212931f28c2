#include "xml/reader.h"

#include "base/text.h"
#include "base/wipe.h"

#include <array>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

using detail::NodeAccess;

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

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> c{};
    for (const unsigned char b : {0x09, 0x0A, 0x0D, 0x1A, 0x20}) {
        c[b] |= kBlank;
    }
    for (int b = 0; b < 256; ++b) {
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
    for (const unsigned char b : {'_', ':'}) {
        c[b] |= kNameStart | kNameChar;
    }
    for (const unsigned char b : {'-', '.'}) {
        c[b] |= kNameChar;
    }
    for (const unsigned char b : {'_', '-', '.'}) {
        c[b] |= kEncodingChar;
    }
    for (const unsigned char b : std::string_view("\x20\x0D\x0A-'()+,./:=?;!*#@$_%")) {
        c[b] |= kPubid;
    }
    return c;
}

constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

// Character data runs: 0 an ordinary byte, 1 a blank, 2 the end of the run.
constexpr std::array<std::uint8_t, 256> MakeTextClasses() {
    std::array<std::uint8_t, 256> c{};
    for (int b = 0; b < 256; ++b) {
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

// The reader's input copy, wiped when released: it may be the deciphered text of a data file.
class InputCopy {
public:
    explicit InputCopy(std::size_t size) : data_(new char[size + 1]), size_(size + 1) {}
    ~InputCopy() { SecureWipe(data_.get(), size_); }
    InputCopy(const InputCopy&) = delete;
    InputCopy& operator=(const InputCopy&) = delete;
    char* Data() noexcept { return data_.get(); }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// The grammar of the reader, over one NUL-terminated text. Nesting is followed with the tree's
// parent links rather than the call stack, so that no input can exhaust the stack.
class Parser {
public:
    Parser(TXMLReader& reader, const char* text, TXMLReaderDocument* doc)
        : reader_(reader), start_(text), p_(text), doc_(doc),
          resolve_inline_(typeid(reader) == typeid(TXMLReader)) {}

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
            Fail("Expected element");
        }
        Misc();
        if (*p_ != 0) {
            Fail("Text after end of document element found");
        }
    }

private:
    // ---- failures

    [[noreturn]] void Fail(std::string_view description) const {
        std::int64_t line = 1;
        const char* line_start = start_;
        for (const char* q = start_; q < p_; ++q) {
            if (*q == '\n') {
                ++line;
                line_start = q + 1;
            }
        }
        throw EXMLReadError("In " + reader_.FileName() + " (line " + IntToStr(line) + " pos " +
                            IntToStr(std::int64_t(p_ - line_start) + 1) +
                            "): " + std::string(description));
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
        Fail("Expected \"" + std::string(literal) + "\", found \"" + std::string(p_, n) + "\"");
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
            Fail("Expected whitespace");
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
            Fail("Expected letter, \"_\" or \":\" for name, found \"" +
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
            Fail("Expected \"=\"");
        }
    }

    const std::string* Intern(std::string_view name) { return NodeAccess::Intern(doc_, name); }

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
            NodeAccess::LinkLast(owner, NodeAccess::NewText(doc_, text));
        }
        join_next_ = false;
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
            Fail("Expected single or double quotation mark");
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
                    Fail("Expected character (A-Z, a-z)");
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
                    Fail("Expected 'yes' or 'no'");
                }
            } else if (*p_ == '"') {
                ++p_;
                if (!TryLiteral("yes\"") && !TryLiteral("no\"")) {
                    Fail("Expected \"yes\" or \"no\"");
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
        const char* end = std::strstr(p_, "--");
        if (end == nullptr) {
            end = p_ + std::strlen(p_);
        }
        TDOMComment* comment = doc_->NewNode<TDOMComment>();
        NodeAccess::SetValue(comment, std::string_view(p_, std::size_t(end - p_)));
        AddNode(owner, comment);
        p_ = end;
        NeedLiteral("-->");
        return true;
    }

    bool TryProcessingInstruction() {
        if (!TryLiteral("<?")) {
            return false;
        }
        if ((p_[0] | 0x20) == 'x' && (p_[1] | 0x20) == 'm' && (p_[2] | 0x20) == 'l') {
            Fail("\"<?xml\" processing instruction not allowed here");
        }
        NeedName();
        if (SkipBlanks()) {
            const char* end = std::strstr(p_, "?>");
            p_ = end != nullptr ? end : p_ + std::strlen(p_);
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
                    TDOMElement* child = StartTag(current, open);
                    if (open) {
                        current = child;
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
            if (NeedName() != current->NodeName()) {
                Fail("Unmatching element end tag");
            }
            SkipBlanks();
            NeedLiteral(">");
            join_next_ = false;
            Resolve(current);
            if (current == root) {
                return true;
            }
            current = static_cast<TDOMElement*>(current->ParentNode());
        }
    }

    // A start tag with its attributes, appended to the owner; none when no "<" and name start
    // here. `open` tells whether content and an end tag follow.
    TDOMElement* StartTag(TDOMNode* owner, bool& open) {
        if (p_[0] != '<' || !(ClassOf(p_[1]) & kNameStart)) {
            return nullptr;
        }
        ++p_;
        std::string_view name;
        ReadName(name);
        TDOMElement* element = NodeAccess::NewElement(doc_, Intern(name));
        AddNode(owner, element);
        SkipBlanks();
        // Attributes gather here and enter the map at once, with the map's rule for a
        // repeated name: the later attribute takes the earlier one's place.
        attributes_.clear();
        for (;;) {
            if (p_[0] == '/' && p_[1] == '>') {
                p_ += 2;
                open = false;
                break;
            }
            if (p_[0] == '>') {
                ++p_;
                open = true;
                break;
            }
            const std::string* attr_name = Intern(NeedName());
            TDOMAttr* attr = NodeAccess::NewAttribute(doc_, attr_name);
            bool replaced = false;
            for (TDOMNode*& earlier : attributes_) {
                if (NodeAccess::NameOf(earlier) == attr_name) {
                    NodeAccess::Destroy(earlier);
                    earlier = attr;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                attributes_.push_back(attr);
            }
            NeedEquals();
            AttributeValue(attr);
            SkipBlanks();
        }
        NodeAccess::AssignAttributes(element, attributes_.data(),
                                     std::uint32_t(attributes_.size()));
        if (!open) {
            Resolve(element);
        }
        return element;
    }

    void AttributeValue(TDOMAttr* attr) {
        const char quote = *p_;
        if (!IsQuote(quote)) {
            Fail("Expected quotation marks");
        }
        ++p_;
        const std::uint8_t stop = quote == '"' ? 1 : 2;
        const char* run = p_;
        for (;;) {
            while (!(kAttributeStop[static_cast<unsigned char>(*p_)] & stop)) {
                ++p_;
            }
            if (*p_ == 0) {
                Fail("Unexpected end of input in attribute value");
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
        const char* end = std::strstr(p_, "]]>");
        if (end == nullptr) {
            p_ += std::strlen(p_);
            Fail("Unexpected end of input in CDATA section");
        }
        TDOMCDATASection* section = doc_->NewNode<TDOMCDATASection>();
        NodeAccess::SetValue(section, std::string_view(p_, std::size_t(end - p_)));
        AddNode(owner, section);
        p_ = end + 3;
    }

    // At "&". A character reference yields nothing; an entity reference becomes a node of the
    // owner, when there is one.
    void Reference(TDOMNode* owner) {
        ++p_;
        if (*p_ == '#') {
            ++p_;
            const std::uint8_t digits = *p_ == 'x' ? kHexDigit : kDigit;
            if (*p_ == 'x') {
                ++p_;
            }
            while (ClassOf(*p_) & digits) {
                ++p_;
            }
        } else {
            const std::string_view name = NeedName();
            char c = 0;
            if (owner == nullptr) {
            } else if (resolve_inline_ && PredefinedCharacter(name, c)) {
                JoinCharacter(owner, c);
            } else {
                AddNode(owner, doc_->NewNode<TDOMEntityReference>(Intern(name)));
            }
        }
        NeedLiteral(";");
    }

    // ---- document type declaration: checked for form, then dropped

    void DocumentTypeDeclaration() {
        SkipBlanks();
        auto* doctype = doc_->NewNode<TXMLReaderDocumentType>(Intern(NeedName()));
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
            Fail("Expected quotation marks");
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
            Fail("Invalid content specification");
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
                    Fail("Expected \"|\" or \",\"");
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
                Fail("Invalid tokenized type");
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
                Fail("Expected entity value or external ID");
            }
        } else {
            NeedName();
            NeedBlanks();
            if (!EntityValue()) {
                if (!ExternalID(false)) {
                    Fail("Expected external ID");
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
                Fail("Unexpected end of input in entity value");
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
            Fail("Expected external or public ID");
        }
        SkipBlanks();
        NeedLiteral(">");
    }

    TXMLReader& reader_;
    const char* start_;
    const char* p_;
    TXMLReaderDocument* doc_;
    const bool resolve_inline_;
    bool join_next_ = false;
    std::vector<TDOMNode*> attributes_;
};

} // namespace

TXMLReader::TXMLReader(const char* text, std::string fileName)
    : buffer_(text), file_name_(std::move(fileName)) {}

std::unique_ptr<TXMLReaderDocument> TXMLReader::ProcessXML() {
    auto doc = std::make_unique<TXMLReaderDocument>();
    Parser(*this, buffer_, doc.get()).Document();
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
    InputCopy input{std::size_t(size)};
    stream.ReadBuffer(input.Data(), size);
    input.Data()[size] = 0;
    TXMLReader reader(input.Data(), "<Stream>");
    return reader.ProcessXML();
}
