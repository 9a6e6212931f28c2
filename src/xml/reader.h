#pragma once

#include "base/exception.h"
#include "base/stream.h"
#include "xml/dom.h"

#include <memory>
#include <string>

// A syntax error: "In <name> (line L pos P): <description>".
class EXMLReadError : public Exception {
public:
    using Exception::Exception;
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
    virtual ~TXMLReader() = default;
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
    detail::WipedBuffer input_;
};

// Reads the stream from its position to its end as XML; none for an empty stream.
std::unique_ptr<TXMLDocument> ReadXMLStream(TStream& stream);
