// Any bytes must give a tree or an EXMLReadError; every other exception, crash, leak or hang
// is a finding. The plain reader resolves predefined entities while it parses; a reader that
// goes through the virtual resolution must come to the same tree or the same message. Trees
// that come out are written back, to run the writer over odd shapes: the plain tree before
// anything asks for its nodes, the other after, and both must give the same text. Inputs run up
// to a megabyte (see expand.h), where a reader that is not linear in its input shows.
#include "../common/expand.h"
#include "base/stream.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class ResolvingReader : public TXMLReader {
public:
    using TXMLReader::TXMLReader;
    void ResolvePredefinedEntities(TDOMNode* node) override {
        TXMLReader::ResolvePredefinedEntities(node);
    }
};

// Kinds, names, values and attributes in document order, without recursion.
std::string Shape(const TDOMNode* root) {
    std::string out;
    const TDOMNode* n = root;
    while (n != nullptr) {
        out += std::to_string(n->NodeType()) + n->NodeName() + "=" + n->NodeValue() + "(";
        if (const TDOMNamedNodeMap* attrs = n->Attributes()) {
            for (std::uint32_t i = 0; i < attrs->Length(); ++i) {
                out += attrs->Item(i)->NodeName() + "=";
                for (const TDOMNode* c = attrs->Item(i)->FirstChild(); c; c = c->NextSibling()) {
                    out += std::to_string(c->NodeType()) + c->NodeName() + ":" + c->NodeValue();
                }
                out += ";";
            }
        }
        if (n->FirstChild() != nullptr) {
            n = n->FirstChild();
            continue;
        }
        out += ")";
        while (n != root && n->NextSibling() == nullptr) {
            n = n->ParentNode();
            out += ")";
        }
        n = n == root ? nullptr : n->NextSibling();
    }
    return out;
}

std::string Written(TXMLDocument* doc) {
    TMemoryStream output;
    WriteXMLStream(doc, output);
    return std::string(static_cast<const char*>(output.Memory()), std::size_t(output.Size()));
}

// The shape and the written text, in the order `writeFirst` tells.
template <class Parse>
std::string Outcome(Parse parse, bool writeFirst) {
    try {
        std::unique_ptr<TXMLDocument> doc = parse();
        if (writeFirst) {
            std::string written = Written(doc.get());
            return Shape(doc.get()) + "\n" + written;
        }
        std::string shape = Shape(doc.get());
        return shape + "\n" + Written(doc.get());
    } catch (const EXMLReadError& e) {
        return "error " + e.Message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text = ExpandFuzzInput(data, size);
    TMemoryStream input;
    input.WriteBuffer(text.data(), std::int64_t(text.size()));
    input.SetPosition(0);

    const std::string plain = Outcome([&input] { return ReadXMLStream(input); }, true);
    const std::string resolving = Outcome(
        [&text] {
            ResolvingReader reader(text.c_str(), "<Stream>");
            return reader.ProcessXML();
        },
        false);
    if (plain != resolving) {
        std::abort();
    }
    return 0;
}
