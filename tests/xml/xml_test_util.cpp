/*
 * Turns XML trees into text and text into trees for the tests. Dump renders a tree by its own
 * walk, independent of the writer, while WriteText and ParseText run the real writer and reader
 * over a memory stream. ReadError and ExpectReadFailure build on ParseText and look at the
 * exception it raises; the latter also derives the expected error kind from the description
 * through KindOf.
 */
#include "xml_test_util.h"

#include "base/stream.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <gtest/gtest.h>
#include <utility>

std::string Dump(const TDOMNode* node) {
    std::string out;
    // Calls Dump for each child and so recurses through the subtree, with the separator only
    // between children. An element e with the attribute k of value 1 and an empty child p gives
    // e[k='1']{p}.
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
                // Dumps the attribute's children, not the attribute, which would fall to the
                // default case. They are joined without a separator, so a text and a reference in
                // one value stand side by side.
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
    // The size is passed along, so a zero byte in the output does not cut the string short.
    return std::string(stream.Memory(), std::size_t(stream.Size()));
}

std::unique_ptr<TXMLDocument> ParseText(std::string_view text) {
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), std::int64_t(text.size()));
    // Writing leaves the position at the end; without the step back the reader would find no
    // input.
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

namespace {

// The kind of failure each of the reader's descriptions stands for, by how it starts.
XMLErrorKind KindOf(std::string_view description) {
    // The first matching start wins, so a longer start must stand before a shorter one that it
    // contains. Were the entry that ends after the opening quote moved up, a missing equals sign
    // would be taken for ExpectedLiteral.
    static const std::pair<std::string_view, XMLErrorKind> kinds[] = {
        {"Expected element", XMLErrorKind::ExpectedElement},
        {"Text after end of document element found", XMLErrorKind::TextAfterDocument},
        {"Expected whitespace", XMLErrorKind::ExpectedWhitespace},
        {"Expected letter, \"_\" or \":\" for name", XMLErrorKind::ExpectedName},
        {"Expected \"=\"", XMLErrorKind::ExpectedEquals},
        {"Expected \"|\" or \",\"", XMLErrorKind::ExpectedSeparator},
        {"Expected \"yes\" or \"no\"", XMLErrorKind::ExpectedYesOrNo},
        {"Expected \"", XMLErrorKind::ExpectedLiteral},
        {"Expected single or double quotation mark", XMLErrorKind::ExpectedQuote},
        {"Expected quotation marks", XMLErrorKind::ExpectedQuote},
        {"Expected character (A-Z, a-z)", XMLErrorKind::ExpectedEncodingName},
        {"Expected 'yes' or 'no'", XMLErrorKind::ExpectedYesOrNo},
        {"\"<?xml\" processing instruction not allowed here", XMLErrorKind::MisplacedDeclaration},
        {"Elements nested more than 1000 levels deep", XMLErrorKind::NestedTooDeep},
        {"Unmatching element end tag", XMLErrorKind::UnmatchedEndTag},
        {"Unexpected end of input in ", XMLErrorKind::UnexpectedEnd},
        {"Invalid content sp"
         "ecification",
         XMLErrorKind::InvalidContentModel},
        {"Invalid tokenized type", XMLErrorKind::InvalidAttributeType},
        {"Expected entity value or external ID", XMLErrorKind::ExpectedEntityValue},
        {"Expected external ID", XMLErrorKind::ExpectedExternalID},
        {"Expected external or public ID", XMLErrorKind::ExpectedExternalID},
    };
    for (const auto& [start, kind] : kinds) {
        // Only the start is compared, so descriptions may go on with varying words. One shorter
        // than the entry simply does not match.
        if (description.substr(0, start.size()) == start) {
            return kind;
        }
    }
    // Marks the test as failed but does not stop it, so some kind must still be returned.
    ADD_FAILURE() << "no kind for the description " << description;
    return XMLErrorKind::ExpectedElement;
}

} // namespace

void ExpectReadFailure(std::string_view text, std::int64_t line, std::int64_t position,
                       std::string_view description) {
    try {
        ParseText(text);
        // Reached only when the text was read without an exception.
        ADD_FAILURE() << "no error";
    } catch (const EXMLReadError& e) {
        // Line and position are held twice, in the message and in the accessors, and both are
        // checked.
        EXPECT_EQ(e.Message(), "In <Stream> (line " + std::to_string(line) + " pos " +
                                   std::to_string(position) + "): " + std::string(description));
        EXPECT_EQ(e.Line(), line);
        EXPECT_EQ(e.Position(), position);
        EXPECT_EQ(e.Kind(), KindOf(description));
    }
}
