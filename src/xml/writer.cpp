#include "xml/writer.h"

#include "base/wipe.h"
#include "xml/detail/access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using xml::detail::NodeAccess;

namespace {

TConvTextClass text_converter;

TCharSet MakeSet(std::string_view members) {
    TCharSet set;
    for (const char c : members) {
        set.set(static_cast<unsigned char>(c));
    }
    return set;
}

const TCharSet& TextSpecials() {
    static const TCharSet set = MakeSet("<>&");
    return set;
}

std::string_view EscapeText(char c) {
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return "&amp;";
    }
}

bool IsText(const TDOMNode* node) noexcept {
    return node->NodeType() == TEXT_NODE || node->NodeType() == CDATA_SECTION_NODE;
}

void Diagnostic(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
}

// Copies a piece, short ones without a library call: most names and values are a few bytes.
inline char* Put(char* out, const char* text, std::size_t n) noexcept {
    if (n >= 16 && n <= 32) {
        std::memcpy(out, text, 16);
        std::memcpy(out + n - 16, text + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(out, text, 8);
        std::memcpy(out + n - 8, text + n - 8, 8);
    } else if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = text[i];
        }
    } else {
        std::memcpy(out, text, n);
    }
    return out + n;
}

inline char* Put(char* out, std::string_view text) noexcept {
    return Put(out, text.data(), text.size());
}

// A name, in one sixteen-byte copy when the string's own storage holds that many bytes (its
// capacity and terminator): names are short. Room for sixteen bytes must be free at `out`.
inline char* PutName(char* out, const std::string& name) noexcept {
    const std::size_t n = name.size();
    if (n <= 16 && name.capacity() >= 15) {
        std::memcpy(out, name.data(), 16);
        return out + n;
    }
    return Put(out, name);
}

// What a byte of an attribute value is written as, empty for the byte itself. A raw "<" makes
// the text unreadable to every conforming XML parser; a tab, line feed or carriage return
// as it stands is read as a space. So these are escaped too.
std::string_view AttributeEscape(char c) noexcept {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

// A value of the tree with the attribute table applied; room for six bytes per input byte plus
// 32 must be free at `out`. The value's bytes may be read in blocks past its end (see
// xml::detail::kValueReadSlack), so this goes 32 bytes per step without a branch on each byte:
// values are short (most take one step) and their lengths vary from one to the next.
#if defined(__SSE2__)
char* EscapeTreeValue(char* out, std::string_view value) noexcept {
    static_assert(xml::detail::kValueReadSlack >= 32);
    const char* s = value.data();
    std::size_t n = value.size();
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i control = _mm_set1_epi8(0x1F);
    const auto specials = [&](__m128i b) {
        const __m128i marked = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, amp)),
            _mm_or_si128(_mm_cmpeq_epi8(b, less), _mm_cmpeq_epi8(_mm_min_epu8(b, control), b)));
        return std::uint32_t(_mm_movemask_epi8(marked));
    };
    while (n != 0) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        std::uint32_t special = specials(low) | specials(high) << 16;
        if (n < 32) {
            special &= (std::uint32_t(1) << n) - 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
        if (special == 0) {
            const std::size_t step = n < 32 ? n : 32;
            out += step;
            s += step;
            n -= step;
            continue;
        }
        const std::size_t k = std::size_t(std::countr_zero(special));
        const std::string_view escape = AttributeEscape(s[k]);
        // Another control byte was copied with the block and stays as it is.
        out = escape.empty() ? out + k + 1 : Put(out + k, escape);
        s += k + 1;
        n -= k + 1;
    }
    return out;
}
#else
char* EscapeTreeValue(char* out, std::string_view value) noexcept {
    for (const char c : value) {
        const std::string_view escape = AttributeEscape(c);
        if (escape.empty()) {
            *out++ = c;
        } else {
            out = Put(out, escape);
        }
    }
    return out;
}
#endif

// The output side of one call: bytes gather in a buffer that goes to the stream in large
// pieces, and never as an empty piece.
class Output {
public:
    static constexpr std::size_t kSize = 256 * 1024;
    // Pieces up to this size are copied into the buffer; longer ones go to the stream directly.
    static constexpr std::size_t kPiece = kSize / 8;

    explicit Output(TStream& stream) : stream_(stream), buffer_(new char[kSize]) {}
    ~Output() { SecureWipe(buffer_.get(), kSize); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // A place for up to n bytes (n at most kSize); Done gives back the end of what was put.
    char* Room(std::size_t n) {
        if (kSize - used_ < n) {
            Flush();
        }
        return buffer_.get() + used_;
    }
    void Done(char* end) noexcept { used_ = std::size_t(end - buffer_.get()); }

    void Text(std::string_view text) {
        if (text.size() <= kPiece) {
            Done(Put(Room(text.size()), text));
        } else {
            Flush();
            stream_.WriteBuffer(text.data(), std::int64_t(text.size()));
        }
    }
    void Line(std::string_view text) {
        Text(text);
        Text("\n");
    }
    void Flush() {
        if (used_ != 0) {
            const std::size_t n = used_;
            used_ = 0;
            stream_.WriteBuffer(buffer_.get(), std::int64_t(n));
        }
    }

private:
    TStream& stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

class Writer {
public:
    explicit Writer(TStream& stream) : out_(stream) {}

    void Document(TXMLDocument* doc) {
        mixed_ = false;
        out_.Text("<?xml version=\"");
        out_.Text(doc->XMLVersion().empty() ? std::string_view("1.0") : doc->XMLVersion());
        out_.Text("\"");
        if (!doc->Encoding().empty()) {
            out_.Text(" encoding=\"");
            out_.Text(doc->Encoding());
            out_.Text("\"");
        }
        out_.Line("?>");
        indent_.clear();
        for (TDOMNode* child = NodeAccess::First(doc); child != nullptr;
             child = child->NextSibling()) {
            Tree(child);
        }
        out_.Flush();
    }

private:
    // Writes a node and, for an element, everything inside it, walking the tree without
    // recursion; `saved_` holds the mixed-content flag of each open element.
    void Tree(TDOMNode* root) {
        TDOMNode* n = root;
        for (;;) {
            if (n->NodeType() == ELEMENT_NODE) {
                if (Open(static_cast<TDOMElement*>(n))) {
                    n = NodeAccess::First(n);
                    mixed_ = mixed_ || IsText(n);
                    continue;
                }
            } else {
                Leaf(n);
            }
            for (;;) {
                if (n == root) {
                    return;
                }
                if (n->NextSibling() != nullptr) {
                    n = n->NextSibling();
                    mixed_ = mixed_ || IsText(n);
                    break;
                }
                n = n->ParentNode();
                Close(n);
            }
        }
    }

    // The indentation, as one block of spaces when it is short; room for 32 bytes at `p`.
    char* PutIndent(char* p) const noexcept {
        const std::size_t n = indent_.size();
        if (n > 32) {
            return Put(p, indent_);
        }
        std::memset(p, ' ', 32);
        return p + n;
    }

    // The start tag; true when the element has children, which follow.
    bool Open(TDOMElement* e) {
        const std::string& name = e->NodeName();
        const xml::detail::PackedAttribute* packed = NodeAccess::Packed(e);
        const std::uint32_t count = NodeAccess::PackedCount(e);
        // Most start tags go into the buffer in one piece, with one check for room.
        const TDOMDocument* doc = e->OwnerDocument();
        const std::string_view written = NodeAccess::WrittenText(e);
        const std::size_t written_room = indent_.size() + name.size() + written.size() + 40;
        if (!written.empty() && written_room <= Output::kPiece) {
            // The reader kept the attributes' text, which is what would be written here.
            char* p = out_.Room(written_room);
            if (!mixed_) {
                p = PutIndent(p);
            }
            *p++ = '<';
            p = PutName(p, name);
            out_.Done(Put(p, written));
            return Children(e);
        }
        const std::size_t longest = NodeAccess::LongestName(doc);
        std::size_t room = indent_.size() + name.size() + 40;
        for (std::uint32_t i = 0; i < count; ++i) {
            room += longest + std::size_t(packed[i].size) * 6 + 40;
        }
        if (room <= Output::kPiece) {
            char* p = out_.Room(room);
            if (!mixed_) {
                p = PutIndent(p);
            }
            *p++ = '<';
            p = PutName(p, name);
            for (std::uint32_t i = 0; i < count; ++i) {
                *p = ' ';
                p = PutName(p + 1, NodeAccess::NameText(doc, packed[i].NameId()));
                p[0] = '=';
                p[1] = '"';
                p = EscapeTreeValue(p + 2, packed[i].View());
                *p++ = '"';
            }
            out_.Done(p);
        } else {
            if (!mixed_) {
                out_.Text(indent_);
            }
            out_.Text("<");
            out_.Text(name);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::string& attr_name = NodeAccess::NameText(doc, packed[i].NameId());
                if (!SimpleAttribute(attr_name, packed[i].View())) {
                    out_.Text(" ");
                    out_.Text(attr_name);
                    out_.Text("=\"");
                    EscapedAttribute(packed[i].View());
                    out_.Text("\"");
                }
            }
        }
        if (packed == nullptr) {
            const TDOMNamedNodeMap& attrs = NodeAccess::AttributesOf(e);
            TDOMNode* const* items = NodeAccess::Items(attrs);
            for (std::uint32_t i = 0; i < attrs.Length(); ++i) {
                Attribute(items[i]);
            }
        }
        return Children(e);
    }

    // The end of the start tag; true when the element has children, which follow.
    bool Children(TDOMElement* e) {
        TDOMNode* first = NodeAccess::First(e);
        if (first == nullptr) {
            out_.Text(mixed_ ? std::string_view("/>") : std::string_view("/>\n"));
            return false;
        }
        saved_.push_back(mixed_);
        if (mixed_ || IsText(first)) {
            out_.Text(">");
        } else {
            out_.Line(">");
        }
        indent_ += "  ";
        return true;
    }

    // A space, the name, "=" and a value of the tree escaped in double quotes, at once when it
    // fits the buffer; false when it does not.
    bool SimpleAttribute(const std::string& name, std::string_view value) {
        const std::size_t room = name.size() + value.size() * 6 + 40;
        if (room > Output::kPiece) {
            return false;
        }
        char* p = out_.Room(room);
        *p++ = ' ';
        p = Put(p, name);
        *p++ = '=';
        *p++ = '"';
        p = EscapeTreeValue(p, value);
        *p++ = '"';
        out_.Done(p);
        return true;
    }

    void Attribute(TDOMNode* attr) {
        const std::string& name = attr->NodeName();
        const TDOMNode* only = NodeAccess::First(attr);
        if (only != nullptr && only->NextSibling() == nullptr && !NodeAccess::HasChildList(only) &&
            SimpleAttribute(name, NodeAccess::ValueOf(only))) {
            return;
        }
        out_.Text(" ");
        out_.Text(name);
        out_.Text("=");
        out_.Text("\"");
        AttributeValue(attr);
        out_.Text("\"");
    }

    void Close(TDOMNode* e) {
        if (indent_.size() >= 2) {
            indent_.resize(indent_.size() - 2);
        }
        const bool mixed = mixed_;
        mixed_ = saved_.back();
        saved_.pop_back();
        const std::string& name = e->NodeName();
        if (name.size() + indent_.size() < Output::kPiece) {
            char* p = out_.Room(indent_.size() + name.size() + 40);
            if (!mixed) {
                p = PutIndent(p);
            }
            *p++ = '<';
            *p++ = '/';
            p = Put(p, name);
            *p++ = '>';
            if (!mixed_) {
                *p++ = '\n';
            }
            out_.Done(p);
            return;
        }
        if (!mixed) {
            out_.Text(indent_);
        }
        out_.Text("</");
        out_.Text(name);
        if (mixed_) {
            out_.Text(">");
        } else {
            out_.Line(">");
        }
    }

    void Leaf(TDOMNode* n) {
        switch (n->NodeType()) {
        case ATTRIBUTE_NODE:
            Diagnostic("WriteAttribute");
            break;
        case TEXT_NODE:
            out_.Text(
                XMLTextConverter().ConvertText(NodeAccess::ValueOf(n), TextSpecials(), EscapeText));
            break;
        case CDATA_SECTION_NODE:
            Wrapped(n, "<![CDATA[", "]]>");
            break;
        case ENTITY_REFERENCE_NODE:
            out_.Text("&");
            out_.Text(n->NodeName());
            out_.Text(";");
            break;
        case ENTITY_NODE:
            Diagnostic("WriteEntity");
            break;
        case PROCESSING_INSTRUCTION_NODE:
            Diagnostic("WritePI");
            break;
        case COMMENT_NODE:
            Wrapped(n, "<!--", "-->");
            break;
        case DOCUMENT_NODE:
            Diagnostic("WriteDocument");
            break;
        case DOCUMENT_TYPE_NODE:
            DocumentType(static_cast<TDOMDocumentType*>(n));
            break;
        case DOCUMENT_FRAGMENT_NODE:
            Diagnostic("WriteDocumentFragment");
            break;
        case NOTATION_NODE:
            Diagnostic("WriteNotation");
            break;
        default:
            break;
        }
    }

    void Wrapped(TDOMNode* n, std::string_view open, std::string_view close) {
        if (!mixed_) {
            out_.Text(indent_);
        }
        out_.Text(open);
        out_.Text(NodeAccess::ValueOf(n));
        if (mixed_) {
            out_.Text(close);
        } else {
            out_.Line(close);
        }
    }

    // Only an "html" document type is written, with the identifiers the reader recorded in
    // the first entity of its map; one without them is written with empty identifiers.
    void DocumentType(TDOMDocumentType* dt) {
        if (dt->NodeName() != "html") {
            return;
        }
        std::string_view public_id;
        std::string_view system_id;
        const TDOMNamedNodeMap* entities = dt->Entities();
        if (entities != nullptr && entities->Length() != 0 &&
            entities->Item(0)->NodeType() == ENTITY_NODE) {
            const auto* entity = static_cast<const TDOMEntity*>(entities->Item(0));
            public_id = entity->PublicID();
            system_id = entity->SystemID();
        }
        out_.Text("<!DOCTYPE ");
        out_.Text(dt->NodeName());
        out_.Text(" PUBLIC \"");
        out_.Text(public_id);
        out_.Text("\" \"");
        out_.Text(system_id);
        out_.Line("\" >");
    }

    void AttributeValue(TDOMNode* attr) {
        for (TDOMNode* child = NodeAccess::First(attr); child != nullptr;
             child = child->NextSibling()) {
            if (child->NodeType() == ENTITY_REFERENCE_NODE) {
                // "&name;" is part of the value, and its "&" is escaped like any other.
                out_.Text("&amp;");
                EscapedAttribute(child->NodeName());
                out_.Text(";");
            } else if (NodeAccess::HasChildList(child)) {
                EscapedAttribute(child->NodeValue());
            } else {
                EscapedAttribute(NodeAccess::ValueOf(child));
            }
        }
    }

    void EscapedAttribute(std::string_view value) {
        const char* run = value.data();
        const char* end = run + value.size();
        for (const char* p = run; p != end; ++p) {
            const std::string_view escape = AttributeEscape(*p);
            if (!escape.empty()) {
                out_.Text(std::string_view(run, std::size_t(p - run)));
                out_.Text(escape);
                run = p + 1;
            }
        }
        out_.Text(std::string_view(run, std::size_t(end - run)));
    }

    Output out_;
    std::string indent_;
    bool mixed_ = false;
    std::vector<bool> saved_;
};

} // namespace

std::string TConvTextClass::ConvertText(std::string_view text, const TCharSet& specials,
                                        TEscapeProc escape) const {
    std::string result;
    result.reserve(text.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (specials.test(static_cast<unsigned char>(text[i]))) {
            result.append(text, run, i - run);
            result.append(escape(text[i]));
            run = i + 1;
        }
    }
    result.append(text, run, text.size() - run);
    return result;
}

TConvTextClass& XMLTextConverter() {
    return text_converter;
}

void WriteXMLStream(TXMLDocument* doc, TStream& stream) {
    Writer writer(stream);
    writer.Document(doc);
}
