#pragma once

#include "base/exception.h"
#include "base/stream.h"
#include "xml/dom.h"

#include <cstdint>
#include <memory>
#include <string>

namespace xml::detail {
class WipedBuffer;
} // namespace xml::detail

// What a syntax error found, so that a caller need not read it from the message.
enum class XMLErrorKind : std::uint8_t {
    ExpectedElement,   // no document element
    TextAfterDocument, // more than blanks, comments and instructions after it
    ExpectedLiteral,   // a fixed text such as "</", "?>" or ";"
    ExpectedWhitespace,
    ExpectedName,
    ExpectedEquals,
    ExpectedQuote,        // a quoted value
    ExpectedEncodingName, // a letter at the start of the declaration's encoding
    ExpectedYesOrNo,      // the declaration's standalone
    MisplacedDeclaration, // "<?xml" anywhere but at the very start
    NestedTooDeep,
    UnmatchedEndTag,
    UnexpectedEnd,       // inside an attribute value, a CDATA section, an entity value
    InvalidContentModel, // of an element type declaration
    ExpectedSeparator,   // "|" or "," in a content model
    InvalidAttributeType,
    ExpectedEntityValue, // an entity's value or external ID
    ExpectedExternalID,  // an external or public ID
};

// A syntax error: "In <name> (line L pos P): <description>", and the same as fields. The line
// counts line feeds from 1; the position counts bytes from the line's start, from 1.
class EXMLReadError : public Exception {
public:
    EXMLReadError(std::string message, XMLErrorKind kind, std::int64_t line, std::int64_t position)
        : Exception(std::move(message)), kind_(kind), line_(line), position_(position) {}
    XMLErrorKind Kind() const noexcept { return kind_; }
    std::int64_t Line() const noexcept { return line_; }
    std::int64_t Position() const noexcept { return position_; }

private:
    XMLErrorKind kind_;
    std::int64_t line_;
    std::int64_t position_;
};

// The document and document type classes the reader makes; they behave as their bases.
class TXMLReaderDocument : public TXMLDocument {};

class TXMLReaderDocumentType : public TDOMDocumentType {
public:
    using TDOMDocumentType::TDOMDocumentType;
};

// Parses one XML text into a tree. One reader serves one parse.
class TXMLReader {
public:
    // `text` ends at its first NUL byte and must outlive the reader.
    TXMLReader(const char* text, std::string fileName);
    virtual ~TXMLReader();
    TXMLReader(const TXMLReader&) = delete;
    TXMLReader& operator=(const TXMLReader&) = delete;

    // Replaces the node's direct children that are references to amp, apos, gt, lt or quot by
    // their characters, merged into the neighbouring text.
    virtual void ResolvePredefinedEntities(TDOMNode* node);

    // The whole text as a document; raises EXMLReadError.
    std::unique_ptr<TXMLReaderDocument> ProcessXML();

    const std::string& FileName() const noexcept { return file_name_; }

private:
    friend std::unique_ptr<TXMLDocument> ReadXMLStream(TStream& stream);

    const char* buffer_;
    std::string file_name_;
    // The copy ReadXMLStream made of its stream, which passes to the document.
    std::unique_ptr<xml::detail::WipedBuffer> input_;
};

// Reads the stream from its position to its end as XML; none for an empty stream.
std::unique_ptr<TXMLDocument> ReadXMLStream(TStream& stream);
