#include "xml_test_util.h"

#include "base/stream.h"
#include "xml/reader.h"
#include "xml/writer.h"

std::string Dump(const TDOMNode* node) {
    std::string out;
    auto children = [&out](const TDOMNode* parent, const char* separator) {
        for (const TDOMNode* c = parent->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (c != parent->FirstChild()) {
                out += separator;
            }
            out += Dump(c);
        }
    };
    switch (node->NodeType()) {
    case ELEMENT_NODE: {
        out += node->NodeName();
        const TDOMNamedNodeMap* attrs = node->Attributes();
        if (attrs->Length() != 0) {
            out += '[';
            for (std::uint32_t i = 0; i < attrs->Length(); ++i) {
                out += i != 0 ? " " : "";
                out += attrs->Item(i)->NodeName() + "=";
                children(attrs->Item(i), "");
            }
            out += ']';
        }
        if (node->HasChildNodes()) {
            out += '{';
            children(node, ",");
            out += '}';
        }
        break;
    }
    case TEXT_NODE:
        out += "'" + node->NodeValue() + "'";
        break;
    case CDATA_SECTION_NODE:
        out += "<![CDATA[" + node->NodeValue() + "]]>";
        break;
    case COMMENT_NODE:
        out += "<!--" + node->NodeValue() + "-->";
        break;
    case ENTITY_REFERENCE_NODE:
        out += "&" + node->NodeName() + ";";
        break;
    case DOCUMENT_TYPE_NODE:
        out += "!DOCTYPE " + node->NodeName();
        break;
    case DOCUMENT_NODE:
        children(node, ",");
        break;
    default:
        out += "?" + node->NodeName();
        break;
    }
    return out;
}

std::string WriteText(TXMLDocument* doc) {
    TMemoryStream stream;
    WriteXMLStream(doc, stream);
    return std::string(stream.Memory(), std::size_t(stream.Size()));
}

std::unique_ptr<TXMLDocument> ParseText(std::string_view text) {
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), std::int64_t(text.size()));
    stream.SetPosition(0);
    return ReadXMLStream(stream);
}

std::string ReadError(std::string_view text) {
    try {
        ParseText(text);
    } catch (const EXMLReadError& e) {
        return e.Message();
    }
    return "no error";
}
