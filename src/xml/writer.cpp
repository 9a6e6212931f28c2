#include "xml/writer.h"

#include "base/wipe.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using detail::NodeAccess;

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

// The output side of one call: bytes gather in a buffer that goes to the stream in large
// pieces, and never as an empty piece.
class Output {
public:
    explicit Output(TStream& stream) : stream_(stream), buffer_(new char[kSize]) {}
    ~Output() { SecureWipe(buffer_.get(), kSize); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Text(std::string_view text) {
        if (text.empty()) {
            return;
        }
        if (text.size() <= kSize - used_) {
            std::memcpy(buffer_.get() + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            Large(text);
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
    static constexpr std::size_t kSize = 64 * 1024;

    void Large(std::string_view text) {
        Flush();
        if (text.size() >= kSize) {
            stream_.WriteBuffer(text.data(), std::int64_t(text.size()));
        } else {
            std::memcpy(buffer_.get(), text.data(), text.size());
            used_ = text.size();
        }
    }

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

    // The start tag; true when the element has children, which follow.
    bool Open(TDOMElement* e) {
        if (!mixed_) {
            out_.Text(indent_);
        }
        out_.Text("<");
        out_.Text(e->NodeName());
        const TDOMNamedNodeMap& attrs = NodeAccess::AttributesOf(e);
        TDOMNode* const* items = NodeAccess::Items(attrs);
        for (std::uint32_t i = 0; i < attrs.Length(); ++i) {
            out_.Text(" ");
            out_.Text(items[i]->NodeName());
            out_.Text("=");
            out_.Text("\"");
            AttributeValue(items[i]);
            out_.Text("\"");
        }
        TDOMNode* first = NodeAccess::First(e);
        if (first == nullptr) {
            if (mixed_) {
                out_.Text("/>");
            } else {
                out_.Line("/>");
            }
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

    void Close(TDOMNode* e) {
        if (indent_.size() >= 2) {
            indent_.resize(indent_.size() - 2);
        }
        if (!mixed_) {
            out_.Text(indent_);
        }
        mixed_ = saved_.back();
        saved_.pop_back();
        out_.Text("</");
        out_.Text(e->NodeName());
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
            if (*p == '"' || *p == '&') {
                out_.Text(std::string_view(run, std::size_t(p - run)));
                out_.Text(*p == '"' ? "&quot;" : "&amp;");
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
